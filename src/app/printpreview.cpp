// The print preview.
#include "app/printpreview.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

namespace vornel::app {

namespace {

// Lays out a text with the printer's metrics and shows its pages in a scrolling dialog.
// PreviewPages stores where each page starts, and layPage lays one page from such a start, either
// to find the next start or to draw. PreviewView finds the starts in short slices on a timer,
// renders pages as images when they come into view and emits pagesChanged, on which PrintPreview
// refreshes its page label. The starts are found in order, since each page begins with the layout
// state the one before left.
constexpr int kGap = 12; // pixels around and between the pages in the view

// The layout of one page: passes what is drawn on and stops at the page's end.
class OnePage : public TextPages {
public:
    explicit OnePage(TextPages* draw = nullptr) : m_draw(draw) {}
    void drawText(int x, int baseline, const QString& text) override
    {
        if (m_draw)
            m_draw->drawText(x, baseline, text);
    }
    bool newPage() override
    {
        // The false returned tells the layout to stop; the flag lets layPage tell a full page from
        // the end of the text.
        ended = true;
        return false;
    }
    bool ended = false;

private:
    // Null when a page is only measured, not drawn.
    TextPages* m_draw;
};

class PainterPages : public TextPages {
public:
    explicit PainterPages(QPainter& painter) : m_painter(painter) {}
    void drawText(int x, int baseline, const QString& text) override
    {
        m_painter.drawText(x, baseline, text);
    }
    // Not reached through layPage, whose OnePage wrapper answers the page's end itself.
    bool newPage() override { return true; }

private:
    QPainter& m_painter;
};

} // namespace

// The printer as a print sets it up: the printable area is the page less its margins.
PreviewPages::PreviewPages(const PrintedText& text, QPrinter& printer)
    : m_text(text), m_font(printerFont(text.face(), text.points()))
{
    // Has to come before the sizes are read: with full page off, width() and height() are those of
    // the printable area, and m_origin is its offset from the paper's corner.
    printer.setFullPage(false);
    m_resolution = printer.resolution();
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    m_paper = paper.size().toSize();
    m_origin = (page.topLeft() - paper.topLeft()).toPoint();
    m_width = printer.width();
    m_height = printer.height();
    m_metrics.emplace(m_font, &printer);
    // The first page starts at the beginning of the text; findMore needs this entry to go on from.
    m_starts.push_back(Start{});
}

// Lays one page into pages and returns where the next one starts, or nothing when the text runs
// out first.
std::optional<PreviewPages::Start> PreviewPages::layPage(const Start& start, TextPages& pages) const
{
    TextLayout layout(m_width, m_height);
    layout.setMetrics(*m_metrics);
    layout.state = start.state;
    OnePage page(&pages);
    for (std::size_t w = start.write; w < m_text.writes(); ++w) {
        const std::string_view bytes = m_text.writeAt(w);
        const std::size_t stop = layout.write(bytes, w == start.write ? start.offset : 0, page);
        // A write may be split between pages. If write 4 has 80 bytes and the page ends after 30,
        // the next start is write 4, offset 30; if it ends after all 80, it is write 5, offset 0.
        if (page.ended)
            return stop == bytes.size() ? Start{w + 1, 0, layout.state}
                                        : Start{w, stop, layout.state};
    }
    return std::nullopt;
}

// Returns true while pages remain to be found. The clock is read only between pages, so one page
// is always laid to its end even when that overruns the time.
bool PreviewPages::findMore(int milliseconds)
{
    QElapsedTimer running;
    running.start();
    OnePage nothing;
    while (!m_complete && running.elapsed() < milliseconds)
        if (const std::optional<Start> next = layPage(m_starts.back(), nothing))
            m_starts.push_back(*next);
        else
            m_complete = true;
    return !m_complete;
}

void PreviewPages::draw(int page, QPainter& painter) const
{
    if (page < 0 || page >= count())
        return;
    painter.save();
    // The layout counts from the printable area's corner, the painter from the paper's.
    painter.translate(m_origin);
    painter.setFont(m_font);
    painter.setPen(Qt::black);
    PainterPages pages(painter);
    layPage(m_starts[static_cast<std::size_t>(page)], pages);
    painter.restore();
}

std::vector<PreviewPages::DrawnText> PreviewPages::texts(int page) const
{
    struct Recorder : TextPages {
        std::vector<DrawnText> texts;
        void drawText(int x, int baseline, const QString& text) override
        {
            texts.push_back({x, baseline, text});
        }
        bool newPage() override { return true; }
    } recorder;
    if (page >= 0 && page < count())
        layPage(m_starts[static_cast<std::size_t>(page)], recorder);
    // A member of a local is not moved on return by itself; without the move the vector would be
    // copied.
    return std::move(recorder.texts);
}

// The image has the printer's resolution, so that the font takes the printer's sizes; the
// painter scales the page down to the image.
QImage PreviewPages::image(int page, double scale) const
{
    QImage image(std::max(1, static_cast<int>(std::lround(m_paper.width() * scale))),
                 std::max(1, static_cast<int>(std::lround(m_paper.height() * scale))),
                 QImage::Format_RGB32);
    // Dots per inch to dots per metre: 600 / 0.0254 gives 23622.
    const int dotsPerMeter = static_cast<int>(std::lround(m_resolution / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    draw(page, painter);
    return image;
}

PreviewView::PreviewView(PreviewPages& pages, QWidget* parent)
    : QAbstractScrollArea(parent), m_pages(pages)
{
    setObjectName(QStringLiteral("PreviewView"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that came and went would change the viewport's width, and with it the scale and every
    // page's position.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setAutoFillBackground(false);
    connect(&m_finding, &QTimer::timeout, this, &PreviewView::findPages);
    // A zero interval fires whenever the event loop has nothing else waiting, so the window keeps
    // responding during the search.
    m_finding.start(0);
    // The first page is known before the view is first shown.
    m_pages.findMore(0);
    updateRange();
}

// Fits the paper's width between the side gaps: a viewport 624 wide leaves 600, which for paper
// 4800 dots wide gives 0.125.
double PreviewView::scale() const
{
    const int width = std::max(1, viewport()->width() - 2 * kGap);
    return std::max(0.05, static_cast<double>(width) / std::max(1, m_pages.paperSize().width()));
}

// Distance from one page's top to the next. Paper 6800 dots high at scale 0.125 gives 850 + 12 =
// 862; the gap keeps this divisor above zero.
int PreviewView::pageStep() const
{
    return static_cast<int>(std::lround(m_pages.paperSize().height() * scale())) + kGap;
}

// The page at the middle of the view counts as current: scrolled to 700 in a view 800 high, with a
// step of 862, 1100 / 862 gives index 1.
int PreviewView::currentPage() const
{
    const int middle = verticalScrollBar()->value() + viewport()->height() / 2;
    return std::clamp(middle / pageStep(), 0, std::max(0, m_pages.count() - 1));
}

void PreviewView::updateRange()
{
    // Three pages at step 862 make 2598, so a view 800 high scrolls to 1798. The sum is 64-bit and
    // capped, as many pages could overflow int.
    const long long total = static_cast<long long>(m_pages.count()) * pageStep() + kGap;
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, static_cast<int>(std::min<long long>(
                         std::max<long long>(0, total - viewport()->height()), INT_MAX)));
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(20);
}

void PreviewView::findPages()
{
    const int before = m_pages.count();
    if (!m_pages.findMore(15))
        m_finding.stop();
    updateRange();
    // Pages that came into view are drawn.
    const int lastInView =
        (verticalScrollBar()->value() + viewport()->height()) / std::max(1, pageStep());
    // New pages begin at index before; when that lies below the view, nothing visible has changed
    // and no repaint is needed.
    if (before <= lastInView)
        viewport()->update();
    Q_EMIT pagesChanged();
}

const QImage& PreviewView::pageImage(int page)
{
    const double s = scale();
    // The cached images fit one scale only, so a new viewport width discards them all.
    if (s != m_imageScale) {
        m_images.clear();
        m_imageScale = s;
    }
    auto it = m_images.find(page);
    if (it == m_images.end())
        it = m_images.emplace(page, m_pages.image(page, s)).first;
    return it->second;
}

void PreviewView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Dark));
    const int step = pageStep();
    const int value = verticalScrollBar()->value();
    // Scrolled to 1000 with step 862, drawing starts at page 1, whose top is 862 + 12 - 1000 =
    // -126.
    const int first = std::max(0, value / step);
    int last = first;
    for (int page = first; page < m_pages.count(); ++page) {
        const int top = page * step + kGap - value;
        if (top >= viewport()->height())
            break;
        last = page;
        painter.drawImage(QPoint(kGap, top), pageImage(page));
    }
    // Only the pages in view, and one on either side, are kept.
    for (auto it = m_images.begin(); it != m_images.end();)
        it = it->first < first - 1 || it->first > last + 1 ? m_images.erase(it) : std::next(it);
}

void PreviewView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The scale follows the viewport's width, so the page step and scroll range change with it.
    updateRange();
}

void PreviewView::scrollContentsBy(int, int)
{
    viewport()->update();
    Q_EMIT pagesChanged();
}

PrintPreview::PrintPreview(const PrintedText& text, QPrinter& printer, std::function<void()> print,
                           QWidget* parent)
    : QDialog(parent), m_pages(text, printer)
{
    setObjectName(QStringLiteral("PrintPreviewDialog"));
    setWindowTitle(QStringLiteral("Print preview"));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("pageCount"));
    auto* printButton = new QPushButton(QStringLiteral("&Print"), this);
    printButton->setObjectName(QStringLiteral("printButton"));
    auto* closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    bar->addWidget(m_count);
    bar->addStretch();
    bar->addWidget(printButton);
    bar->addWidget(closeButton);
    layout->addLayout(bar);
    m_view = new PreviewView(m_pages, this);
    layout->addWidget(m_view);
    connect(m_view, &PreviewView::pagesChanged, this, &PrintPreview::showCount);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    // The dialog stays open while print() runs and closes as accepted afterwards.
    connect(printButton, &QPushButton::clicked, this, [this, print = std::move(print)] {
        print();
        accept();
    });
    resize(620, 760);
    // Needs m_view, and fills the label before the first pagesChanged arrives.
    showCount();
}

// "Page 3 of 120", with "+" while more pages are being found.
void PrintPreview::showCount()
{
    m_count->setText(QStringLiteral("Page %1 of %2%3")
                         .arg(m_view->currentPage() + 1)
                         .arg(m_pages.count())
                         .arg(m_pages.complete() ? QString() : QStringLiteral("+")));
}

} // namespace vornel::app
