/*
 * Lays out the window by fixed pixel geometry and wires its controls to the handlers, in two
 * stages. buildWindowControls makes the frame, seven page widgets and the opening picture;
 * buildPages later fills the other pages, once, and then applies the settings held in
 * startFields_. Helpers such as addValue and addEntry record what they make in labels_ and edits_,
 * so the rest of the window can reach a control by its Ctl. Button and list clicks pass through
 * runGuarded, while press and release effects connect directly. The face templates must exist
 * before a button is painted, and asteriskStyle_ before a password field is built.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStackedWidget>

#include "app/Accessibility.h"
#include "app/AdventureList.h"
#include "app/FolderList.h"
#include "app/Gauge.h"
#include "app/ImageButton.h"
#include "app/Lamp.h"
#include "app/PasswordStyle.h"
#include "app/Picture.h"
#include "app/ScreenArt.h"
#include "app/StatusLine.h"
#include "app/TForm1.h"
#include "app/TypeStyles.h"

namespace {

// Fills the page stack through its Window palette role.
const QColor kPageGrey(198, 198, 198);

// The picture belongs to the parent's stacking order from construction, so among siblings a later
// call lands on top of an earlier one.
Picture* makePicture(QWidget* parent, const char* name, const QRect& geometry,
                     const QImage& image) {
    auto* picture = new Picture(parent);
    picture->setObjectName(QLatin1String(name));
    picture->setGeometry(geometry);
    picture->setImage(image);
    return picture;
}

}  // namespace

// Creation order is stacking order here: Imp covers the whole 870 by 520 area and must come first,
// or it would hide the controls made before it. The stack spans x 5 to 745 and y 35 to 475, which
// leaves room for the rule at y 480, the status line at 486 and the right-hand column past x 750.
void TForm1::buildWindowControls() {
    installAccessibleControls();
    // The art is requested for the pixel ratio in force at this moment; nothing here asks for it
    // again if the ratio changes.
    const qreal ratio = devicePixelRatioF();
    // Bottom of the stacking order first.
    Imp = makePicture(this, "Imp", QRect(0, 0, 870, 520), screenArt(Art::Piece::Background, ratio));
    Imp->setCursor(Qt::DragCopyCursor);
    // The drag handlers bypass runGuarded, so a drag is not dropped while another handler is
    // running. ImpMouseDown stores the grab point, ImpMouseMove moves the window by the distance
    // from it, and ImpMouseUp ends the drag.
    connect(Imp, &Picture::pressed, this, [this](Qt::MouseButton, QPoint at) { ImpMouseDown(at); });
    connect(Imp, &Picture::moved, this, [this](QPoint at) { ImpMouseMove(at); });
    connect(Imp, &Picture::released, this, [this](Qt::MouseButton, QPoint) { ImpMouseUp(); });

    // Its 30 by 22 size matches the bf0 and bf1 templates, whose images btFimMouseDown and
    // btFimMouseUp copy onto it. Those templates are made further down in this same method, before
    // the user can press anything.
    btFim =
        makePicture(this, "btFim", QRect(832, 6, 30, 22), screenArt(Art::Piece::CloseUp, ratio));
    btFim->setCursor(Qt::DragMoveCursor);
    btFim->setActsAsButton(true);
    btFim->setAccessibleName(QStringLiteral("fechar"));
    // Closing also bypasses runGuarded, so it is not refused while a handler is busy. The release,
    // not the press, ends the program: btFimMouseUp restores the face, waits 200 ms so it can be
    // seen, then quits.
    connect(btFim, &Picture::pressed, this, [this] { btFimMouseDown(); });
    connect(btFim, &Picture::released, this, [this] { btFimMouseUp(); });

    btGen = addButton(this, "btGen", QStringLiteral("selecionar"), 759, 67, &TForm1::btGenClick);

    Msg = styleLabel(new StatusLine(this), TypeStyle::Status, QString(), QRect(10, 486, 730, 26));
    Msg->setObjectName(QStringLiteral("Msg"));
    // Msg is entered in labels_ by hand because it is not made by addValue; it therefore stays out
    // of valueLabels_.
    labels_[Ctl::Msg] = Msg;

    makeRule(this, QRect(5, 480, 740, 2))->setObjectName(QStringLiteral("Shape1"));
    makeLabel(this, TypeStyle::Title, QStringLiteral("Integrador Velmora / Trevanda"),
              QRect(5, 1, 420, 28))
        ->setObjectName(QStringLiteral("lbVars"));
    makeRule(this, QRect(750, 35, 2, 483))->setObjectName(QStringLiteral("Shape2"));

    btMav = addButton(this, "btMav", QStringLiteral("selecionar"), 759, 282, &TForm1::btMavClick);

    // The lamp (x 845 to 860) and the gauge (x 760 to 840) share one strip above the right-hand
    // column.
    Led = new LampWidget(this);
    Led->setObjectName(QStringLiteral("Led"));
    Led->setGeometry(845, 35, 15, 8);
    Led->setAccessibleName(QStringLiteral("atividade"));
    G1 = new GaugeWidget(this);
    G1->setObjectName(QStringLiteral("G1"));
    G1->setGeometry(760, 35, 80, 8);
    G1->setAccessibleName(QStringLiteral("progresso"));
    // Hidden until setGaugeVisible asks for it.
    G1->hide();

    makeLabel(this, TypeStyle::ColumnNote, QStringLiteral("Adventures que estão na pasta Velmora."),
              QRect(760, 97, 106, 59))
        ->setObjectName(QStringLiteral("Label33"));
    makeLabel(this, TypeStyle::ColumnNote,
              QStringLiteral("Adventures que estão no servidor Trevanda."),
              QRect(759, 312, 106, 74))
        ->setObjectName(QStringLiteral("Label34"));

    Abok1 = new QStackedWidget(this);
    Abok1->setObjectName(QStringLiteral("Abok1"));
    Abok1->setGeometry(5, 35, 740, 440);
    QPalette palette = Abok1->palette();
    palette.setColor(QPalette::Window, kPageGrey);
    Abok1->setPalette(palette);
    // A child widget does not fill its background by default; without this the grey set in the
    // palette would not be painted and Imp would show through.
    Abok1->setAutoFillBackground(true);
    // A page with fields opens with its first field ready for typing (its focus proxy), so
    // what is typed goes where the user expects, never a password into the login field.
    connect(Abok1, &QStackedWidget::currentChanged, this, [this](int index) {
        // Pages without a focus proxy leave the focus alone. That covers the first addPage below,
        // which makes its page current and fires this signal while the page is still empty. A
        // proxy has to be set before its page becomes current, since it is looked up only at that
        // moment.
        if (QWidget* first = Abok1->widget(index)->focusProxy()) {
            first->setFocus(Qt::OtherFocusReason);
        }
    });

    // All seven pages are added now, though most stay empty, so that page() finds the right widget
    // by index from the start. The count must match the names table in addPage: an eighth call
    // would read past its end.
    for (int i = 0; i < 7; ++i) {
        addPage();
    }
    // Only what the opening page shows: the other pages wait until first needed.
    buildFaceTemplates(page(Page::Lixo));
    // Fills the 740 by 440 stack exactly, so a click anywhere on the opening page leads to the
    // login page.
    Image1 = makePicture(page(Page::Abertura), "Image1", QRect(0, 0, 740, 440),
                         screenArt(Art::Piece::Opening, ratio));
    Image1->setCursor(Qt::DragMoveCursor);
    Image1->setActsAsButton(true);
    Image1->setAccessibleName(QStringLiteral("começar"));
    connect(Image1, &Picture::clicked, this, [this] { runGuarded([this] { Image1Click(); }); });
}

// Fills the pages left empty by buildWindowControls and then brings them to their starting state.
// Repeated calls return at once, so it may be called from any path that needs a page control.
// Until it has run, pointers such as Advents, ckLmb and the page buttons are null and edits_ has
// no entries.
void TForm1::buildPages() {
    if (pagesBuilt_) {
        return;
    }
    // Set before the building starts, so a call that comes back here while the pages are being
    // made returns instead of building them a second time.
    pagesBuilt_ = true;
    // Made before the pages because the login and new account pages both hand it to their password
    // fields. QWidget::setStyle does not take ownership, so the window is made its parent and
    // deletes it.
    asteriskStyle_ = new PasswordStyle();
    asteriskStyle_->setParent(this);
    buildLoginPage(page(Page::Default));
    buildScratchLists(page(Page::Lixo));
    buildFolderPage(page(Page::LoadAdv));
    buildAccountPage(page(Page::Trevanda));
    buildNewAccountPage(page(Page::NewConta));
    buildTransferPage(page(Page::UpdDwn));

    // The start-up steps that wait for these controls, in their order.
    edits_[Ctl::XLog]->setText(startFields_.login);
    // The start fields can only be applied here, after buildLoginPage has created the three
    // controls that show them.
    ckLmb->setChecked(startFields_.remember);
    edits_[Ctl::XSen]->setText(startFields_.password);
    // A remembered login is already there: what is typed first is the password.
    if (!startFields_.login.isEmpty()) {
        // Replaces the proxy that buildLoginPage set to the login field. With a stored login the
        // cursor starts in XSen; with an empty one it stays with XLog.
        page(Page::Default)->setFocusProxy(edits_[Ctl::XSen]);
    }
    // Gives each page button its first face, in the same black that btGenMouseUp restores after a
    // press. btGen and btMav are not listed because they belong to the window, not to a page. A
    // button added to a page needs an entry here too.
    for (ImageButton* button :
         {btUsr, btLog, btVip, btVp2, btCrc, btNwa, btInt, btEsp, btDow, btEx1, btEx2}) {
        PaintButtonUp(button, Qt::black);
    }
    Advs->setFlat();
}

// Lets const members trigger the deferred build. Once the pages exist it costs one flag test, so
// it can precede each access.
void TForm1::needPages() const {
    // The window is never const underneath: a read may build what it reads.
    const_cast<TForm1*>(this)->buildPages();
}

// The numeric value of Page is the stack index, so its enumerators must keep the order in which
// addPage adds the pages. An index with no page yields null.
QWidget* TForm1::page(Page index) const {
    return Abok1->widget(int(index));
}

// Appends one empty page, named by its position in the stack.
QWidget* TForm1::addPage() {
    static const char* const names[] = {"Default",  "Lixo",   "LoadAdv", "Trevanda",
                                        "NewConta", "UpdDwn", "Abertura"};
    auto* page = new QWidget(Abok1);
    // count() does not include the new page yet, so the first call reads index 0, "Default", and
    // the seventh reads index 6, "Abertura". Naming after addWidget would shift each name by one.
    page->setObjectName(QLatin1String(names[Abok1->count()]));
    Abok1->addWidget(page);
    return page;
}

// Makes an image button whose click runs the given member function. Only a position is passed,
// since the size comes from ImageButton itself. The face is not painted here; buildPages does that
// for the page buttons.
ImageButton* TForm1::addButton(QWidget* parent, const char* name, const QString& caption, int x,
                               int y, void (TForm1::*click)()) {
    auto* button = new ImageButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->move(x, y);
    // Press and release change the face without the guard, so the button still springs back when
    // its click is dropped because another handler is running.
    connect(button, &Picture::pressed, this, [this, button] { btGenMouseDown(button); });
    // Going through runGuarded means a second click during a running handler is discarded, not
    // queued, and a failure ends in the error box.
    connect(button, &Picture::clicked, this,
            [this, click] { runGuarded([this, click] { (this->*click)(); }); });
    connect(button, &Picture::released, this, [this, button] { btGenMouseUp(button); });
    return button;
}

// Makes a label that shows "..." until a value is set, and files it twice: in labels_ for access
// by Ctl, and in valueLabels_ for treating the values as a group. Reusing a Ctl would replace the
// entry in labels_ while both labels stayed in valueLabels_.
QLabel* TForm1::addValue(QWidget* page, Ctl control, const char* name, int x, int y) {
    QLabel* label = makeLabel(page, TypeStyle::Value, QStringLiteral("..."), QRect(x, y, 0, 0));
    label->setObjectName(QLatin1String(name));
    labels_[control] = label;
    valueLabels_ << label;
    return label;
}

// The value is made first because the caption takes its height. The caption is placed by its right
// edge, so captions of different lengths line up against their values: captionRight 490 with width
// 66 covers x 424 to 490, and a value at 495 leaves a gap of 5.
void TForm1::addValueRow(QWidget* page, const QString& caption, Ctl control, const char* name,
                         int captionRight, int valueX, int y, int captionWidth) {
    const QLabel* value = addValue(page, control, name, valueX, y);
    makeCaptionEndingAt(page, TypeStyle::ValueCaption, caption, captionRight, y, captionWidth,
                        value->height());
}

// The caption must already exist, so callers build it in the argument or beforehand. The field is
// filed in edits_ under its Ctl, which is how buildPages finds XLog and XSen.
QLineEdit* TForm1::addEntry(QWidget* page, QLabel* caption, Ctl control, const char* name,
                            const QRect& geometry, int maxLength) {
    QLineEdit* edit = makeEntry(page, geometry, maxLength);
    // A screen reader names the field by its caption.
    caption->setBuddy(edit);
    edit->setObjectName(QLatin1String(name));
    edits_[control] = edit;
    return edit;
}

// Needs asteriskStyle_ to be set, and leaves the fields blank: buildPages fills in the stored
// login, password and check mark afterwards.
void TForm1::buildLoginPage(QWidget* page) {
    makeLabel(page, TypeStyle::Paragraph,
              QStringLiteral("Para integrar seus adventures criados no velmora ao Trevanda, é "
                             "preciso ter uma conta de acesso ao TR. A criação desta conta "
                             "independe de custos."),
              QRect(20, 25, 686, 71));
    makeLabel(page, TypeStyle::Paragraph,
              QStringLiteral("Se ainda não tem essa conta, clique no botão ao lado e crie uma..."),
              QRect(20, 110, 611, 46));
    btUsr = addButton(page, "btUsr", QStringLiteral("criar conta"), 635, 112, &TForm1::btUsrClick);
    makeLabel(page, TypeStyle::Paragraph,
              QStringLiteral("Se já tem uma conta criada no Trevanda, preencha os campos abaixo e "
                             "acesse seu cadastro..."),
              QRect(20, 180, 686, 46));
    QLabel* loginCaption = makeCaptionEndingAt(page, TypeStyle::FieldCaptionBold,
                                               QStringLiteral("Login:"), 106, 250, 90, 20);
    QLineEdit* login =
        addEntry(page, loginCaption, Ctl::XLog, "XLog", QRect(115, 250, 120, 20), 16);
    QLabel* passwordCaption = makeCaptionEndingAt(page, TypeStyle::FieldCaptionBold,
                                                  QStringLiteral("Senha:"), 326, 250, 80, 20);
    QLineEdit* password =
        addEntry(page, passwordCaption, Ctl::XSen, "XSen", QRect(335, 250, 120, 20), 16);
    password->setFont(courierFont(16, true));
    password->setEchoMode(QLineEdit::Password);
    // The style object is shared with Edit15 on the new account page, so a change to it shows in
    // both fields.
    password->setStyle(asteriskStyle_);
    btLog = addButton(page, "btLog", QStringLiteral("acessar"), 485, 247, &TForm1::btLogClick);
    // Enter in a row's last field clicks the row's button, as the mouse would.
    connect(password, &QLineEdit::returnPressed, btLog, &Picture::click);
    ckLmb = new QCheckBox(QStringLiteral("Lembrar senha"), page);
    ckLmb->setObjectName(QStringLiteral("ckLmb"));
    ckLmb->setFont(arialFont(13));
    ckLmb->setGeometry(605, 250, 111, 17);
    makeLabel(page, TypeStyle::Paragraph,
              QStringLiteral("A conversão de 1 adventure é totalmente gratuita, dentro dos limites "
                             "de acesso do TR. Para mais jogos ou jogos mais complexos, com mais "
                             "dados e recursos, é preciso ser assinante vip do Trevanda."),
              QRect(20, 295, 686, 91));
    btVip = addButton(page, "btVip", QStringLiteral("acesso VIP"), 20, 400, &TForm1::btVipClick);
    makeLabel(page, TypeStyle::Paragraph,
              QStringLiteral("Clique aqui para mais informações ou assinatura vip."),
              QRect(120, 402, 611, 26));
    // The tab order is set explicitly so that the check box follows the password directly,
    // although btLog was created between the two.
    setTabOrder(login, password);
    setTabOrder(password, ckLmb);
    // The default for an empty login; buildPages moves it to the password when a login is stored.
    page->setFocusProxy(login);
}

// These pictures are sources for copying: bt0 and bt1 are the raised and pressed button faces, bf0
// and bf1 those of the close button. They are built with the window, not in buildPages, because
// the close button and the two column buttons need them before the other pages exist.
void TForm1::buildFaceTemplates(QWidget* page) {
    const qreal ratio = devicePixelRatioF();
    bt0 = makePicture(page, "bt0", QRect(10, 10, 90, 24), screenArt(Art::Piece::ButtonUp, ratio));
    bt1 =
        makePicture(page, "bt1", QRect(110, 10, 90, 24), screenArt(Art::Piece::ButtonDown, ratio));
    bf0 = makePicture(page, "bf0", QRect(210, 10, 30, 22), screenArt(Art::Piece::CloseUp, ratio));
    bf1 = makePicture(page, "bf1", QRect(250, 10, 30, 22), screenArt(Art::Piece::CloseDown, ratio));
}

// Shares its page with the face templates, which end at y 34; the two lists start at y 50, clear
// of them.
void TForm1::buildScratchLists(QWidget* page) {
    lsFiles = new QListWidget(page);
    lsFiles->setObjectName(QStringLiteral("lsFiles"));
    lsFiles->setGeometry(10, 50, 300, 300);
    // Keeps the list out of the tab chain and stops a click from giving it the keyboard; Memo1 is
    // treated the same way.
    lsFiles->setFocusPolicy(Qt::NoFocus);
    lsFiles->setAccessibleName(QStringLiteral("arquivos"));
    Memo1 = new QPlainTextEdit(page);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(320, 50, 400, 300);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setFocusPolicy(Qt::NoFocus);
    Memo1->setAccessibleName(QStringLiteral("texto"));
}

// btGenClick shows this page and then refreshes Advents, so the list need not be current when it
// is built. No focus proxy is set, so showing the page does not move the focus.
void TForm1::buildFolderPage(QWidget* page) {
    Advents = new FolderList(page);
    Advents->setObjectName(QStringLiteral("Advents"));
    Advents->setFont(arialFont(16));
    Advents->setGeometry(0, 0, 246, 440);
    Advents->setAccessibleName(QStringLiteral("pastas locais"));
    // The folder name is captured by value, so the handler keeps its own copy even if the list
    // changes while it runs.
    connect(Advents, &FolderList::chosen, this,
            [this](const QString& item) { runGuarded([this, item] { AdventsClick(item); }); });
    makeLabel(page, TypeStyle::SmallParagraph,
              QStringLiteral("Selecione a pasta que contém um adventure criado no Velmora para "
                             "espelhá-lo no servidor Trevanda."),
              QRect(255, 45, 476, 61));
    btInt = addButton(page, "btInt", QStringLiteral("espelhar"), 645, 412, &TForm1::btIntClick);
    // Hidden until setIntegrateVisible turns it on, so btIntClick cannot be reached by mouse
    // before then.
    btInt->hide();
}

// The server list takes the left side up to x 421, and the account values, with captions from x
// 424, take the right. The fields at the bottom supply the name and prefix for a new adventure.
void TForm1::buildAccountPage(QWidget* page) {
    Advs = new AdventureList(page);
    Advs->setObjectName(QStringLiteral("Advs"));
    Advs->setFont(arialFont(19));
    Advs->setGeometry(5, 0, 416, 440);
    Advs->setAccessibleName(QStringLiteral("adventures no servidor Trevanda"));
    connect(Advs, &AdventureList::listDoubleClicked, this,
            [this] { runGuarded([this] { AdvsDblClick(); }); });
    struct Row {
        const char* caption;
        Ctl control;
        const char* name;
    };
    // One entry per value row, from top to bottom; the order here is the order on screen.
    const Row rows[] = {{"Nome:", Ctl::lbNome, "lbNome"}, {"E-mail:", Ctl::lbEmail, "lbEmail"},
                        {"Idx:", Ctl::lbIdx, "lbIdx"},    {"Login:", Ctl::lbLog, "lbLog"},
                        {"Vip:", Ctl::lbVip, "lbVip"},    {"Elemts:", Ctl::lbTotCri, "lbTotCri"},
                        {"CDA:", Ctl::lbCda, "lbCda"},    {"Valid:", Ctl::lbValid, "lbValid"}};
    int y = 5;
    // Eight rows 30 apart run from y 5 to y 215, above the paragraph at y 250. A ninth would start
    // at 245 and run into it.
    for (const Row& row : rows) {
        addValueRow(page, QString::fromUtf8(row.caption), row.control, row.name, 490, 495, y, 66);
        y += 30;
    }
    makeLabel(page, TypeStyle::SmallParagraph,
              QStringLiteral("Para espelhar um adventure Velmora no Trevanda é preciso que ele já "
                             "tenha sido criado, segundo as regras do TR."),
              QRect(430, 250, 301, 96));
    QLineEdit* name = addEntry(page,
                               makeCaptionEndingAt(page, TypeStyle::FieldCaption,
                                                   QStringLiteral("Nome:"), 485, 365, 60, 18),
                               Ctl::Edit1, "Edit1", QRect(490, 365, 241, 18));
    QLineEdit* prefix = addEntry(page,
                                 makeCaptionEndingAt(page, TypeStyle::FieldCaption,
                                                     QStringLiteral("Prefixo:"), 485, 390, 60, 18),
                                 Ctl::Edit2, "Edit2", QRect(490, 390, 71, 18));
    btNwa = addButton(page, "btNwa", QStringLiteral("criar adv TR"), 610, 402, &TForm1::btNwaClick);
    // Enter goes through the button's click, so it passes the same guard as the mouse.
    connect(prefix, &QLineEdit::returnPressed, btNwa, &Picture::click);
    // Tab runs from the list to the name and on to the prefix, yet the page opens on the name
    // because of the focus proxy below.
    setTabOrder(Advs, name);
    setTabOrder(name, prefix);
    page->setFocusProxy(name);
}

// Also relies on asteriskStyle_ being set before the call.
void TForm1::buildNewAccountPage(QWidget* page) {
    makeLabel(page, TypeStyle::Paragraph,
              QStringLiteral("Para criar uma nova conta de acesso no sistema Trevanda preencha os "
                             "dados abaixo e clique no botão \"criar\". Não deixe de informar um "
                             "e-mail válido, usado para destravar a conta."),
              QRect(20, 25, 696, 71));
    QLineEdit* login = addEntry(page,
                                makeCaptionEndingAt(page, TypeStyle::FieldCaption,
                                                    QStringLiteral("Login:"), 225, 125, 100, 18),
                                Ctl::Edit14, "Edit14", QRect(230, 125, 96, 18), 16);
    QLineEdit* password = addEntry(page,
                                   makeCaptionEndingAt(page, TypeStyle::FieldCaption,
                                                       QStringLiteral("Senha"), 395, 125, 60, 18),
                                   Ctl::Edit15, "Edit15", QRect(400, 125, 96, 18), 16);
    password->setEchoMode(QLineEdit::Password);
    password->setStyle(asteriskStyle_);
    // The control numbers do not follow the layout: Edit17 is the person's name and Edit16, below
    // it, is the e-mail. Swapping them would send each value under the other's meaning.
    QLineEdit* person =
        addEntry(page,
                 makeCaptionEndingAt(page, TypeStyle::FieldCaption, QStringLiteral("Seu nome:"),
                                     225, 160, 100, 18),
                 Ctl::Edit17, "Edit17", QRect(230, 160, 266, 18));
    QLineEdit* mail = addEntry(page,
                               makeCaptionEndingAt(page, TypeStyle::FieldCaption,
                                                   QStringLiteral("E-mail:"), 225, 195, 100, 18),
                               Ctl::Edit16, "Edit16", QRect(230, 195, 266, 18));
    btCrc = addButton(page, "btCrc", QStringLiteral("criar"), 230, 227, &TForm1::btCrcClick);
    connect(person, &QLineEdit::returnPressed, btCrc, &Picture::click);
    // A second button for btVipClick, at the same place as btVip on the login page. It needs its
    // own object because a widget sits on one page only.
    btVp2 = addButton(page, "btVp2", QStringLiteral("acesso VIP"), 20, 400, &TForm1::btVipClick);
    makeLabel(page, TypeStyle::Paragraph,
              QStringLiteral("Clique aqui para mais informações ou assinatura vip."),
              QRect(120, 402, 611, 26));
    // Tab goes the way the page reads, so each value lands in the field its caption names.
    setTabOrder(login, password);
    setTabOrder(password, person);
    setTabOrder(person, mail);
    page->setFocusProxy(login);
}

// Two blocks split by a rule: the local adventure's figures with upload above, the server's with
// download below. The page has no entry fields and no focus proxy, so showing it leaves the focus
// where it was.
void TForm1::buildTransferPage(QWidget* page) {
    struct Row {
        const char* caption;
        Ctl control;
        const char* name;
    };
    const Row local[] = {{"Nome no Velmora:", Ctl::lbNog, "lbNog"},
                         {"Scripts:", Ctl::lbTotScp, "lbTotScp"},
                         {"Objetos:", Ctl::lbTotObj, "lbTotObj"},
                         {"Imagens:", Ctl::lbTotImg, "lbTotImg"},
                         {"Sons:", Ctl::lbTotSom, "lbTotSom"}};
    int y = 20;
    // Five rows from y 20 to y 140. A sixth would start at 170 and crowd the upload line at 185,
    // so adding one means moving what follows.
    for (const Row& row : local) {
        addValueRow(page, QString::fromUtf8(row.caption), row.control, row.name, 200, 205, y, 195);
        y += 30;
    }
    makeLabel(page, TypeStyle::SmallParagraphRight,
              QStringLiteral("Espelhar o adventure no Trevanda:"), QRect(116, 185, 400, 18));
    btEsp = addButton(page, "btEsp", QStringLiteral("upload"), 525, 182, &TForm1::btEspClick);
    // Carries the same caption as btEx2 below but does something else: this one runs startGame,
    // the other openGamePage.
    btEx1 = addButton(page, "btEx1", QStringLiteral("executar"), 635, 182, &TForm1::btEx1Click);
    makeRule(page, QRect(5, 215, 730, 2))->setObjectName(QStringLiteral("Shape3"));
    const Row server[] = {
        {"Nome no Trevanda:", Ctl::lbNma, "lbNma"}, {"Prefixo:", Ctl::lbPfx, "lbPfx"},
        {"Scripts:", Ctl::lbTtmScp, "lbTtmScp"},    {"Objetos:", Ctl::lbTtmObj, "lbTtmObj"},
        {"Imagens:", Ctl::lbTtmImg, "lbTtmImg"},    {"Sons:", Ctl::lbTtmSom, "lbTtmSom"}};
    // Restarts just under the rule at y 215 instead of continuing the first block's count; the six
    // rows then run from 225 to 375, above the download line at 410.
    y = 225;
    for (const Row& row : server) {
        addValueRow(page, QString::fromUtf8(row.caption), row.control, row.name, 200, 205, y, 195);
        y += 30;
    }
    makeLabel(page, TypeStyle::SmallParagraphRight,
              QStringLiteral("Baixar o adventure para uma pasta Velmora:"),
              QRect(101, 410, 420, 18));
    btDow = addButton(page, "btDow", QStringLiteral("download"), 530, 407, &TForm1::btDowClick);
    btEx2 = addButton(page, "btEx2", QStringLiteral("executar"), 640, 407, &TForm1::btEx2Click);
}
