// What a screen reader hears of the tape view: a list whose children are the tape's lines, each a
// list item with the text TapeModel::accessibleText gives it, selected when it is the selected
// line, and focused when it is selected while the view has the focus. A view of its own gets no
// list interface from Qt, so the view brings this one.
#pragma once

class QWidget;

namespace vornel::app {

class TapeView;

// Makes Qt's accessibility ask for the tape views' interface here, and tells a screen reader the
// focused line when `view` takes the focus.
void installTapeViewAccessibility(TapeView* view);
// Tells a screen reader, when one listens, that the selected line is now `row` (-1: none).
void tapeViewSelectionChanged(TapeView* view, long row);
// Tells a screen reader, when one listens, that lines were added or removed.
void tapeViewRowsChanged(TapeView* view);

} // namespace vornel::app
