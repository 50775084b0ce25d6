// The main window's controls, at their positions and sizes, with their captions, fonts, tab
// order and tab stops, and the menu MainMenu1.
#include <QButtonGroup>
#include <QGroupBox>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>

#include "app/filteredlineedit.h"
#include "app/fonts.h"
#include "app/mainwindow.h"
#include "app/tapemodel.h"
#include "app/tapeview.h"

namespace vornel::app {

using vornel::Control;
using vornel::MenuItem;

QPushButton* MainWindow::addButton(Control c, int left, int top, int width, int height,
                                   const QFont& font, bool tabStop)
{
    auto* b = new QPushButton(
        QString::fromUtf8(vornel::controlCaption(c).data(), vornel::controlCaption(c).size()),
        centralWidget());
    b->setObjectName(
        QString::fromLatin1(vornel::controlName(c).data(), vornel::controlName(c).size()));
    b->setGeometry(left, top, width, height);
    b->setFont(font);
    b->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    // Enter and Esc typed in the entry field are its own keys: no default or cancel button.
    b->setAutoDefault(false);
    b->setDefault(false);
    m_controls[static_cast<int>(c)] = b;
    return b;
}

// One column of radio buttons under the caption, spread over the group's height.
QButtonGroup* MainWindow::addRadioGroup(Control c, const QString& caption, const QStringList& items,
                                        int left, int top, int width, int height, const QFont& font)
{
    auto* box = new QGroupBox(caption, centralWidget());
    box->setObjectName(
        QString::fromLatin1(vornel::controlName(c).data(), vornel::controlName(c).size()));
    box->setGeometry(left, top, width, height);
    box->setFont(font);
    auto* group = new QButtonGroup(box);
    group->setExclusive(true);
    const int first = 18;
    const int step = (height - first - 4) / static_cast<int>(items.size());
    for (int i = 0; i < items.size(); ++i) {
        auto* radio = new QRadioButton(items[i], box);
        radio->setGeometry(6, first + i * step, width - 10, step);
        group->addButton(radio, i);
    }
    group->button(1)->setChecked(true);
    m_controls[static_cast<int>(c)] = box;
    return group;
}

void MainWindow::buildControls()
{
    auto* client = new QWidget(this);
    client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client);

    const QFont window = sansFont(13, true);
    const QFont big = sansFont(24, true);
    const QFont arial = sansFont(24, true);
    const QFont middle = sansFont(16, true);
    const QFont small = sansFont(11, true);
    setFont(window);

    m_entry = new FilteredLineEdit(18, client);
    m_entry->setObjectName(QStringLiteral("edtExpression"));
    m_entry->setGeometry(284, 140, 329, 42);
    m_entry->setFont(fixedFont(29));
    m_entry->setFocusPolicy(Qt::StrongFocus);
    m_controls[static_cast<int>(Control::edtExpression)] = m_entry;

    // In the window's tab order.
    addButton(Control::btn1, 284, 236, 37, 29, window, false);
    addButton(Control::btn2, 332, 236, 37, 29, window, false);
    addButton(Control::btn3, 379, 236, 38, 29, window, false);
    addButton(Control::btn4, 284, 272, 37, 29, window, false);
    addButton(Control::btn5, 332, 272, 37, 29, window, false);
    addButton(Control::btn6, 379, 272, 38, 29, window, false);
    addButton(Control::btn7, 284, 308, 37, 29, window, false);
    addButton(Control::btn8, 332, 308, 37, 29, window, false);
    addButton(Control::btn9, 379, 308, 38, 29, window, false);
    addButton(Control::btn0, 284, 344, 37, 29, window, false);
    addButton(Control::btnDecimal, 284, 200, 37, 29, big, false);
    addButton(Control::btnDivide, 428, 308, 37, 29, window, false);
    addButton(Control::btnMultiply, 476, 308, 37, 29, arial, false);
    addButton(Control::btnMinus, 476, 272, 37, 29, big, false);
    addButton(Control::btnPlus, 428, 272, 37, 29, big, false);
    addButton(Control::ItogButton, 427, 236, 86, 29, middle, false);
    addButton(Control::btnClear, 332, 200, 85, 29, small, false);
    addButton(Control::btnBackSpace, 428, 200, 85, 29, small, false);
    addButton(Control::btnPrint, 284, 100, 65, 29, small, false);
    addButton(Control::btnEnter, 427, 344, 86, 29, middle, false);

    m_tapeModel = std::make_unique<TapeModel>(m_form->tape(), fixedFont(16));
    m_tapeView = new TapeView(m_form->tape(), m_tapeModel.get(), client);
    m_tapeView->setObjectName(QStringLiteral("ResultListBox"));
    m_tapeView->setGeometry(8, 4, 265, 369);
    m_tapeView->setFont(fixedFont(16));
    m_tapeView->setFocusPolicy(Qt::ClickFocus);
    m_controls[static_cast<int>(Control::ResultListBox)] = m_tapeView;

    m_precisionGroup = addRadioGroup(
        Control::PrecisionGroup, QStringLiteral("Prec"),
        {QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("F")}, 284, 0, 41, 85, small);
    addButton(Control::ClearTapeButton, 528, 200, 85, 29, small, false);
    addButton(Control::RewindButton, 528, 236, 85, 29, small, false);
    addButton(Control::OffButton, 524, 100, 89, 29, window, false);
    addButton(Control::EditButton, 528, 308, 85, 29, small, false);
    addButton(Control::SaveButton, 440, 100, 65, 29, small, false);
    addButton(Control::DelButton, 528, 344, 85, 29, small, false);
    addButton(Control::InsertButton, 528, 272, 85, 29, small, false);
    m_printSelectGroup =
        addRadioGroup(Control::PrintSelectGroup, QStringLiteral("Print To:"),
                      {QStringLiteral("Windows Printer"), QStringLiteral("Dos LPT1 Epson"),
                       QStringLiteral("Dos LPT2 Epson")},
                      336, 0, 169, 85, window);
    m_printColGroup = addRadioGroup(
        Control::PrintColGroup, QStringLiteral("Columns"),
        {QStringLiteral("1 colomn"), QStringLiteral("3 column"), QStringLiteral("4 colomn")}, 516,
        0, 97, 85, window);
    addButton(Control::LoadButton, 360, 100, 69, 29, window, true);
    addButton(Control::SpaceButton, 332, 344, 85, 29, small, true);

    // The tab order is the order of the table above; controls that are no tab stop are skipped.
    static constexpr Control kTabOrder[] = {
        Control::edtExpression,
        Control::btn1,
        Control::btn2,
        Control::btn3,
        Control::btn4,
        Control::btn5,
        Control::btn6,
        Control::btn7,
        Control::btn8,
        Control::btn9,
        Control::btn0,
        Control::btnDecimal,
        Control::btnDivide,
        Control::btnMultiply,
        Control::btnMinus,
        Control::btnPlus,
        Control::ItogButton,
        Control::btnClear,
        Control::btnBackSpace,
        Control::btnPrint,
        Control::btnEnter,
        Control::ResultListBox,
        Control::PrecisionGroup,
        Control::ClearTapeButton,
        Control::RewindButton,
        Control::OffButton,
        Control::EditButton,
        Control::SaveButton,
        Control::DelButton,
        Control::InsertButton,
        Control::PrintSelectGroup,
        Control::PrintColGroup,
        Control::LoadButton,
        Control::SpaceButton,
    };
    for (Control c : kTabOrder) {
        const std::string_view name = vornel::controlAccessibleName(c);
        control(c)->setAccessibleName(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
    }
    QWidget* previous = nullptr;
    for (Control c : kTabOrder) {
        QWidget* w = control(c);
        QList<QWidget*> chain{w};
        if (QButtonGroup* group = radioGroup(c)) {
            chain.clear();
            for (QAbstractButton* b : group->buttons())
                chain.append(b);
        }
        for (QWidget* next : chain) {
            if (previous)
                QWidget::setTabOrder(previous, next);
            previous = next;
        }
    }
}

// MainMenu1: no item has a shortcut key; "About" is an item of the menu bar itself.
void MainWindow::buildMenu()
{
    QMenuBar* bar = menuBar();
    bar->setFont(sansFont(13, false));
    auto add = [this](QMenu* menu, MenuItem item, const QString& caption) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(vornel::menuItemName(item).data(),
                                                  vornel::menuItemName(item).size()));
        m_menuActions[static_cast<int>(item)] = action;
    };
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("N1"));
    add(file, MenuItem::Load1, QStringLiteral("Load"));
    add(file, MenuItem::Save1, QStringLiteral("Save"));
    add(file, MenuItem::Print1, QStringLiteral("Print"));
    file->addSeparator()->setObjectName(QStringLiteral("N2"));
    add(file, MenuItem::Exit1, QStringLiteral("E&xit"));

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("Edit1"));
    add(edit, MenuItem::Insert1, QStringLiteral("Insert"));
    add(edit, MenuItem::Edit2, QStringLiteral("Edit"));
    add(edit, MenuItem::Delete1, QStringLiteral("Delete"));
    edit->addSeparator()->setObjectName(QStringLiteral("N3"));
    add(edit, MenuItem::Search1, QStringLiteral("Search"));
    add(edit, MenuItem::Searchagain1, QStringLiteral("Search again"));
    edit->addSeparator()->setObjectName(QStringLiteral("N4"));
    add(edit, MenuItem::Rewind1, QStringLiteral("Rewind"));
    add(edit, MenuItem::CleearTape1, QStringLiteral("CleearTape"));

    QAction* about = bar->addAction(QStringLiteral("About"));
    about->setObjectName(QStringLiteral("About1"));
    m_menuActions[static_cast<int>(MenuItem::About1)] = about;
}

} // namespace vornel::app
