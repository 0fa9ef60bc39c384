#pragma once

#include <QImage>
#include <QWidget>

// A picture control: shows an image and reports the mouse the way the window's handlers
// expect it. Press on any button; on a left release, the click first (only when the pointer
// is still over the control), then the release; other releases report the release alone.
// The second press of a double-click is a press whose release clicks nothing.
class Picture : public QWidget {
    Q_OBJECT
  public:
    explicit Picture(QWidget* parent = nullptr);

    const QImage& image() const { return image_; }
    // Shows `image`; the control takes the image's size (in device-independent pixels) unless
    // it has a fixed one.
    void setImage(const QImage& image);
    void setFollowsImageSize(bool follows) { followsImage_ = follows; }
    // Whether it acts as a button: screen readers then present it as one they can press.
    bool actsAsButton() const { return actsAsButton_; }
    void setActsAsButton(bool button) { actsAsButton_ = button; }
    // A left click as the mouse makes it, pointer inside: press, click, release.
    void click();

  signals:
    void pressed(Qt::MouseButton button, QPoint position);
    void moved(QPoint position);
    void clicked();
    void released(Qt::MouseButton button, QPoint position);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QImage image_;
    bool followsImage_ = false;
    bool actsAsButton_ = false;
    bool leftMayClick_ = false;
};
