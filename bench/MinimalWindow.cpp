// The yardstick for start-up: the smallest Qt Widgets program that shows a window.
// Prints "first-paint" when its first frame is painted.
#include <QApplication>
#include <QWidget>

#include <cstdio>

class Window : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        if (_done) return;
        _done = true;
        std::puts("first-paint");
        std::fflush(stdout);
    }

private:
    bool _done = false;
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Window window;
    window.resize(1200, 780);
    window.show();
    return app.exec();
}
