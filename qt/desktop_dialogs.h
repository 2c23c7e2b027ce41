#pragma once
// The application layer's dialogs and settings, as Qt shows and keeps them.

#include <QStringList>

#include "app/dialogs.h"
#include "app/settings.h"

class QWidget;

namespace ravelbox::qt {

// Real file dialogs and message boxes, each over the window that is active.
class DesktopDialogs : public app::Dialogs {
public:
    std::vector<std::string> chooseFiles(const app::FileDialog& dialog, const std::string& folder,
                                         const std::string& name) override;
    void warning(const std::vector<std::string>& lines) override;
    using app::Dialogs::confirm;
    app::Answer confirm(const std::string& question, const app::QuestionStyle& style) override;
    void error(const std::string& text, const std::string& detail) override;
    bool openUrl(const std::string& url) override;
    bool showInFolder(const std::string& file) override;
};

// QSettings of the application (organisation and name set in main()).
class DesktopSettings : public app::Settings {
public:
    std::string value(const std::string& key) const override;
    void setValue(const std::string& key, const std::string& value) override;
    void remove(const std::string& key) override;
};

// "Desc|pattern|Desc|pattern" as Qt name filters.
QStringList nameFilters(const std::string& filter);

}  // namespace ravelbox::qt
