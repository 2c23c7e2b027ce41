#pragma once
// The About window: name and version, licence, acknowledgements and links.

#include <QDialog>
#include <QLabel>

#include <string>

namespace ravelbox::app {
class Application;
}

namespace ravelbox::qt {

// Bold blue text with a hand cursor that opens one web address, by mouse or
// by Enter once reached with Tab.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    LinkLabel(const char* name, const std::string& url, QWidget* parent);
    const std::string& url() const { return url_; }

signals:
    void activated();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::string url_;
};

class AboutWindow : public QDialog {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget* parent);
    void attach(app::Application& application) { app_ = &application; }

private:
    LinkLabel* addLink(const char* name, const char* url, QWidget* parent);

    app::Application* app_ = nullptr;
};

}  // namespace ravelbox::qt
