// Opening a 12,000 × 8,000 picture in the image viewer: the page's decode through the viewer's
// image provider (the path the viewer's Image takes), at the size the viewer asks for on a
// 1280 × 720 window, as a JPEG (decoded straight at the reduced size) and as a PNG (which must be
// decoded whole, and is refused above the whole-decode budget). Reports the time per opening, the
// decoded size and the process's peak memory before and after, which must stay far below the
// 366 MiB the whole picture would take as 32-bit pixels. The pictures are written by a child
// process, so making them does not count towards the peak.
#include "presentation/widgets/media/image_viewer_rules.h"
#include "presentation/widgets/media/viewer_image_provider.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vintorra;

namespace {

constexpr QSize kPicture(12000, 8000);

QString g_folder;
double g_peakAtStart = 0;

double peakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Runs in the child: a photo-like picture (gradients and shapes, so the encoders have real work).
int writePictures(const QString &folder) {
    QImage image(kPicture, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, kPicture.width(), kPicture.height());
    gradient.setColorAt(0, QColor(30, 90, 160));
    gradient.setColorAt(1, QColor(220, 170, 60));
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 200; ++i) {
        painter.setBrush(QColor::fromHsv((i * 37) % 360, 160, 200));
        painter.drawEllipse(QPoint((i * 613) % kPicture.width(), (i * 397) % kPicture.height()), 300, 200);
    }
    painter.end();
    QImageWriter jpeg(folder + "/huge.jpg", "jpeg");
    jpeg.setQuality(85);
    QImageWriter png(folder + "/huge.png", "png");
    return jpeg.write(image) && png.write(image) ? 0 : 1;
}

void openInViewer(benchmark::State &state, const char *file, double dpr) {
    ViewerImageProvider provider;
    const QString id = ViewerImageProvider::sourceFor(QDir(g_folder).filePath(QString::fromLatin1(file)))
                           .section(QLatin1Char('/'), 3);
    const QSize requested = imageviewer::decodeSize(QSizeF(1280, 720), dpr);
    QSize decoded;
    for (auto _ : state) {
        QSize size;
        QImage image = provider.requestImage(id, &size, requested);
        benchmark::DoNotOptimize(image.constBits());
        decoded = size;
    }
    state.counters["decoded_w"] = decoded.width();
    state.counters["decoded_h"] = decoded.height();
    state.counters["decoded_MiB"] = double(decoded.width()) * decoded.height() * 4 / (1024.0 * 1024.0);
    state.counters["peak_before_MiB"] = g_peakAtStart;
    state.counters["peak_MiB"] = peakMiB();
}

void BM_OpenHugeJpeg(benchmark::State &state) { openInViewer(state, "huge.jpg", 1.0); }
void BM_OpenHugeJpegAtPixelRatio2(benchmark::State &state) { openInViewer(state, "huge.jpg", 2.0); }
void BM_OpenHugePng(benchmark::State &state) { openInViewer(state, "huge.png", 1.0); }

BENCHMARK(BM_OpenHugeJpeg)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenHugeJpegAtPixelRatio2)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenHugePng)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv) {
    QTemporaryDir folder;
    g_folder = folder.path();
    // The pictures are made before Qt starts here, in a child of its own.
    const pid_t child = fork();
    if (child == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        _exit(writePictures(g_folder));
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    g_peakAtStart = peakMiB();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
