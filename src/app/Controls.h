#pragma once

// The window's value labels and entries that the window reads and writes by name (the status
// line, the login, the account values, the new account and adventure, the two sides of a
// transfer), and its pages in the order of the page control.
enum class Ctl {
    Msg,
    // page 0
    XLog,
    XSen,
    // page 3: the account values and the new adventure
    lbNome,
    lbEmail,
    lbIdx,
    lbLog,
    lbVip,
    lbTotCri,
    lbCda,
    lbValid,
    Edit1,
    Edit2,
    // page 4: the new account
    Edit14,
    Edit15,
    Edit16,
    Edit17,
    // page 5: the local adventure
    lbNog,
    lbTotScp,
    lbTotObj,
    lbTotImg,
    lbTotSom,
    // page 5: the service adventure
    lbNma,
    lbPfx,
    lbTtmScp,
    lbTtmObj,
    lbTtmImg,
    lbTtmSom,
};

enum class Page {
    Default = 0,
    Lixo = 1,
    LoadAdv = 2,
    Trevanda = 3,
    NewConta = 4,
    UpdDwn = 5,
    Abertura = 6
};
