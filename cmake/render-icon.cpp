// A build helper run on the build machine for the Windows program, whose Qt has no SVG module:
// draws the program's SVG icon as a PNG picture for the window and as a Windows icon file (PNG
// pictures of 16, 24, 32, 48 and 256 pixels) for the executable.
//   render-icon ICON.svg OUT.png OUT.ico
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <cstdio>
#include <vector>

namespace {

QImage render(const QString& svg, int size)
{
    QImageReader reader(svg);
    reader.setScaledSize(QSize(size, size));
    QImage image = reader.read();
    if (image.isNull())
        std::fprintf(stderr, "render-icon: %s: %s\n", qPrintable(svg),
                     qPrintable(reader.errorString()));
    return image.convertToFormat(QImage::Format_ARGB32);
}

QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void put16(QByteArray& out, int v)
{
    out.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
}

void put32(QByteArray& out, qint64 v)
{
    put16(out, int(v & 0xffff));
    put16(out, int((v >> 16) & 0xffff));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fputs("usage: render-icon ICON.svg OUT.png OUT.ico\n", stderr);
        return 2;
    }
    QGuiApplication app(argc, argv);
    const QString svg = QString::fromLocal8Bit(argv[1]);

    const QImage big = render(svg, 256);
    if (big.isNull() || !big.save(QString::fromLocal8Bit(argv[2]), "PNG"))
        return 1;

    // An icon file: its header, one directory entry a picture (a width or height of 256 is
    // written as 0), then the pictures.
    const std::vector<int> sizes = {16, 24, 32, 48, 256};
    std::vector<QByteArray> pictures;
    for (int size : sizes) {
        const QImage image = render(svg, size);
        if (image.isNull())
            return 1;
        pictures.push_back(png(image));
    }
    QByteArray ico;
    put16(ico, 0);
    put16(ico, 1);
    put16(ico, int(sizes.size()));
    qint64 offset = 6 + 16 * qint64(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const int side = sizes[i] >= 256 ? 0 : sizes[i];
        ico.append(char(side)).append(char(side)).append(char(0)).append(char(0));
        put16(ico, 1);  // colour planes
        put16(ico, 32); // bits a pixel
        put32(ico, pictures[i].size());
        put32(ico, offset);
        offset += pictures[i].size();
    }
    for (const QByteArray& p : pictures)
        ico.append(p);
    QFile out(QString::fromLocal8Bit(argv[3]));
    if (!out.open(QIODevice::WriteOnly) || out.write(ico) != ico.size())
        return 1;
    return 0;
}
