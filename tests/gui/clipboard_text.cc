// Prints the text on the X clipboard: the real-window test copies what the window shows (its
// log) and reads it with this, as a person would paste it.
#include <QClipboard>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char* argv[]) {
  QGuiApplication application(argc, argv);
  const QByteArray text = QGuiApplication::clipboard()->text().toUtf8();
  std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
  return text.isEmpty() ? 1 : 0;
}
