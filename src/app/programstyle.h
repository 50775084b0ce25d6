// The program's style: the platform's own, with two pictures that Fusion reads from PNG files
// taken another way. Qt reads such a file by asking every image format plugin it has whether it
// reads PNG, which loads them all (and the SVG module with them) before the window's first paint:
// - the frame of a group box, which Fusion draws from a PNG on every paint, is read once, as
//   PNG, without asking the plugins, and drawn as Fusion draws it;
// - the icons of the overflow buttons of menu bars and tool bars, which Qt asks for when it
//   makes the bar, are read when first drawn. The window's menu bar never overflows.
// The copy of Fusion's frame was checked against Qt 6.4.2's QFusionStyle (PE_FrameGroupBox), the
// Qt of Debian 12 and of the Windows build, which scripts/build-qt-mingw builds from the same
// sources; check it again against a newer Qt.
#pragma once

#include <QPixmap>
#include <QProxyStyle>
#include <optional>

namespace vornel::app {

class ProgramStyle : public QProxyStyle {
public:
    // The platform's default style underneath, or `base` (taken over) when given.
    explicit ProgramStyle(QStyle* base = nullptr);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

private:
    const QPixmap& groupBoxFrame() const;

    mutable std::optional<QPixmap> m_groupBoxFrame;
};

} // namespace vornel::app
