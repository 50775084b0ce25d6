// File > Print preview: the pages that the system printer would print, laid out by the same
// TextLayout as a print on the printer chosen last (its paper, margins and resolution). The
// pages are found as the preview runs, a few at a time between the events, each kept as where
// its layout starts, so that the first page shows at once whatever the tape's length; a page is
// drawn only when it comes into view, and only the pages in view are kept as pictures.
#pragma once

#include <QAbstractScrollArea>
#include <QDialog>
#include <QImage>
#include <QTimer>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "app/textprinter.h"

class QLabel;
class QPainter;
class QPrinter;

namespace vornel::app {

// The pages of a printed text on a printer.
class PreviewPages {
public:
    PreviewPages(const PrintedText& text, QPrinter& printer);

    // Finds pages for about `milliseconds`; false once every page is known.
    bool findMore(int milliseconds);
    bool complete() const { return m_complete; }
    // The pages known so far: all of them once complete.
    int count() const { return static_cast<int>(m_starts.size()); }

    // The paper and the printable area within it, in device units.
    QSize paperSize() const { return m_paper; }
    QPoint printableOrigin() const { return m_origin; }

    // Page `page` drawn on `painter`, which stands at the paper's top left corner in device units
    // of the printer; the painter's device must have the printer's resolution.
    void draw(int page, QPainter& painter) const;
    // The texts of page `page` as drawn, with their baselines: what a print puts on that page.
    struct DrawnText {
        int x;
        int baseline;
        QString text;
    };
    std::vector<DrawnText> texts(int page) const;
    // The page drawn on an image of the paper scaled by `scale`.
    QImage image(int page, double scale) const;

private:
    struct Start {
        std::size_t write = 0;  // the write the page starts in
        std::size_t offset = 0; // and where in it
        TextLayoutState state;
    };
    // Lays out from `start` until the page ends; returns where the next page starts, or nothing
    // at the end of the text.
    std::optional<Start> layPage(const Start& start, TextPages& pages) const;

    const PrintedText& m_text;
    QFont m_font;
    int m_resolution;
    QSize m_paper;
    QPoint m_origin;
    int m_width;
    int m_height;
    std::optional<QFontMetrics> m_metrics;
    std::vector<Start> m_starts;
    bool m_complete = false;
};

// The pages one below the other, as wide as the view, drawn when they come into view.
class PreviewView : public QAbstractScrollArea {
    Q_OBJECT
public:
    PreviewView(PreviewPages& pages, QWidget* parent = nullptr);

    // The page whose top is nearest above the view's middle.
    int currentPage() const;
    // A page's picture as the view shows it, drawn when first asked for.
    const QImage& pageImage(int page);

Q_SIGNALS:
    void pagesChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    double scale() const;
    int pageStep() const;
    void updateRange();
    void findPages();

    PreviewPages& m_pages;
    QTimer m_finding;
    std::map<int, QImage> m_images; // the pages in view, as drawn at the view's scale
    double m_imageScale = 0;
};

// The preview's window: the pages, their count and the buttons Print and Close.
class PrintPreview : public QDialog {
    Q_OBJECT
public:
    // `print` prints the text on the printer, as the preview's Print button does.
    PrintPreview(const PrintedText& text, QPrinter& printer, std::function<void()> print,
                 QWidget* parent = nullptr);

    PreviewPages& pages() { return m_pages; }
    PreviewView* view() const { return m_view; }

private:
    void showCount();

    PreviewPages m_pages;
    PreviewView* m_view;
    QLabel* m_count;
};

} // namespace vornel::app
