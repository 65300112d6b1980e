// Until the program's own windows exist, pylune shows where it looks for its settings.
#include "platform/SettingsStore.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Pylune");
    QLabel label;
    label.setTextFormat(Qt::PlainText);
    label.setText(QString("Settings root: %1").arg(qEnvironmentVariable("PYLUNE_CONFIG_HOME")));
    label.setMargin(16);
    label.show();
    return app.exec();
}
