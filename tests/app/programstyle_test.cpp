// The program's style draws what the platform's style draws, pixel for pixel: group box frames
// (read from their picture without asking the image plugins) and the overflow buttons' icons
// (asked for when first drawn).
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QProxyStyle>
#include <QRadioButton>
#include <QStyleFactory>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>
#include <ostream>

#include "app/fonts.h"
#include "app/mainwindow.h"
#include "app/programstyle.h"
#include "row_name.h"

namespace {

using vornel::app::ProgramStyle;

// Sets the application's style for the test's length, then goes back to Fusion.
class StyleTest : public ::testing::Test {
protected:
    // The fixture's tests end with ProgramStyle as the application's style. Without this, whatever
    // runs next in the same process would start in it.
    void TearDown() override
    {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("fusion")));
    }

    // QApplication takes ownership of the style and deletes the one it replaces, so each call
    // needs a newly made style, and pointers into the previous one are dead afterwards.
    static void useStyle(QStyle* style) { QApplication::setStyle(style); }

    // The widget `make` makes, shown and grabbed in the style the application has now.
    static QImage grabbed(const std::function<std::unique_ptr<QWidget>()>& make)
    {
        // Made only now, after the caller has set the style, so that the widget's whole life is
        // spent in the style under test.
        std::unique_ptr<QWidget> widget = make();
        widget->show();
        // A widget that never gets exposed gives a null image, which the tests must rule out
        // before comparing.
        if (!QTest::qWaitForWindowExposed(widget.get()))
            return {};
        return widget->grab().toImage();
    }

    // Runs `make` twice, once per style, so it must build the same widget each time. The Fusion
    // picture is returned, the other goes out through `programStyle`, and ProgramStyle stays set.
    static QImage inFusionAndProgramStyle(const std::function<std::unique_ptr<QWidget>()>& make,
                                          QImage& programStyle)
    {
        useStyle(QStyleFactory::create(QStringLiteral("fusion")));
        const QImage fusion = grabbed(make);
        // The base is a second Fusion object, since this call deletes the one set above.
        useStyle(new ProgramStyle(QStyleFactory::create(QStringLiteral("fusion"))));
        programStyle = grabbed(make);
        return fusion;
    }
};

// Whether the image has a pixel of another colour than its top left one: that something, the
// frame, was drawn.
bool hasDrawing(const QImage& image)
{
    // An image without pixels skips the loops and counts as having no drawing.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != image.pixel(0, 0))
                return true;
    return false;
}

struct GroupBoxCase {
    const char* what;
    QString title;
    int pixelHeight;
    QSize size;
    bool checkable;
    // GoogleTest finds this by argument lookup and prints the case's name in place of the struct's
    // raw bytes.
    friend void PrintTo(const GroupBoxCase& row, std::ostream* out) { *out << row.what; }
};

class GroupBoxFrame : public StyleTest, public ::testing::WithParamInterface<GroupBoxCase> {};

TEST_P(GroupBoxFrame, is_drawn_as_fusion_draws_it)
{
    const GroupBoxCase& row = GetParam();
    auto make = [&row] {
        auto box = std::make_unique<QGroupBox>(row.title);
        box->setFont(vornel::app::sansFont(row.pixelHeight, true));
        box->setCheckable(row.checkable);
        box->resize(row.size);
        auto* radio = new QRadioButton(QStringLiteral("0"), box.get());
        // In the 41 by 85 box the button starts at y 42 and fits; in the 20 by 30 box it starts at
        // y 15 and reaches past the right and bottom edges (36 and 31).
        radio->setGeometry(6, row.size.height() / 2, 30, 16);
        return std::unique_ptr<QWidget>(std::move(box));
    };
    QImage programStyle;
    const QImage fusion = inFusionAndProgramStyle(make, programStyle);
    // Two null images compare equal, so a failed grab has to stop the test here.
    ASSERT_FALSE(fusion.isNull());
    // Two blank pictures would match as well; this makes sure there is a frame to compare.
    ASSERT_TRUE(hasDrawing(fusion));
    EXPECT_TRUE(programStyle == fusion);
}

INSTANTIATE_TEST_SUITE_P(
    ProgramStyle, GroupBoxFrame,
    ::testing::Values(
        GroupBoxCase{"precision caption", QStringLiteral("Prec"), 11, {41, 85}, false},
        GroupBoxCase{"print to caption", QStringLiteral("Print To:"), 13, {169, 85}, false},
        GroupBoxCase{"large caption", QStringLiteral("Columns"), 24, {120, 90}, false},
        GroupBoxCase{
            "caption wider than the box", QStringLiteral("Wide caption"), 13, {20, 30}, false},
        GroupBoxCase{"no caption", QString(), 13, {97, 85}, false},
        GroupBoxCase{"check box", QStringLiteral("Columns"), 13, {97, 85}, true}),
    vornel::testing::RowName());

TEST_F(StyleTest, the_main_window_looks_as_in_fusion)
{
    QImage programStyle;
    const QImage fusion = inFusionAndProgramStyle(
        [] { return std::unique_ptr<QWidget>(std::make_unique<vornel::app::MainWindow>()); },
        programStyle);
    ASSERT_FALSE(fusion.isNull());
    EXPECT_TRUE(programStyle == fusion);
}

// Counts how often the overflow buttons' icon is asked of it.
class CountingStyle : public QProxyStyle {
public:
    CountingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("fusion"))) {}
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override
    {
        if (icon == SP_ToolBarHorizontalExtensionButton)
            ++asked;
        return QProxyStyle::standardIcon(icon, option, widget);
    }
    // Mutable because standardIcon() is const in QStyle.
    mutable int asked = 0;
};

TEST_F(StyleTest, the_menu_bar_overflow_icon_is_read_when_first_drawn_and_looks_the_same)
{
    // The raw pointer is kept to read the count; the object lives only while the ProgramStyle over
    // it stays the application's style.
    auto* counting = new CountingStyle;
    useStyle(new ProgramStyle(counting));
    QMainWindow window;
    QMenuBar* bar = window.menuBar();
    bar->addMenu(QStringLiteral("File"));
    // Qt's own object name for the button that opens the menus that don't fit.
    auto* overflow = bar->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
    ASSERT_NE(overflow, nullptr);
    // Building the bar and its button must not have asked for the icon yet.
    EXPECT_EQ(counting->asked, 0);

    // A separate Fusion, never set on the application, so that fetching the expected icon doesn't
    // raise the count.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("fusion")));
    const QIcon expected = fusion->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    const QIcon icon = overflow->icon();
    EXPECT_FALSE(icon.isNull());
    for (const qreal ratio : {1.0, 2.0}) {
        for (const int side : {16, 32}) {
            const QImage got = icon.pixmap(QSize(side, side), ratio).toImage();
            ASSERT_FALSE(got.isNull()) << side << " at " << ratio;
            EXPECT_EQ(got, expected.pixmap(QSize(side, side), ratio).toImage())
                << side << " at " << ratio;
        }
    }
    // Four pixmaps were drawn, two sizes at two ratios, yet the base style was asked once: the
    // first answer is kept.
    EXPECT_EQ(counting->asked, 1);
}

} // namespace
