// The main window's platform interfaces and the wiring of its controls to the core's handlers.
#include "app/mainwindow.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "app/aboutform.h"
#include "app/editformdialog.h"
#include "app/filteredlineedit.h"
#include "app/printpreview.h"
#include "app/progressdialog.h"
#include "app/systemnames.h"
#include "app/tapekeyboard.h"
#include "app/tapemodel.h"
#include "app/tapeview.h"
#include "app/textprinter.h"
#include "core/progress.h"
#include "core/sys/port_device.h"

namespace vornel::app {

using vornel::Control;
using vornel::MenuItem;

MainWindow::MainWindow(vornel::Printers* printers)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                               Qt::WindowCloseButtonHint),
      m_handlers([this](const QString& message) { showErrorBox(this, message); }),
      m_printFileFolder(printers ? QDir::currentPath() : QDir::homePath())
{
    setObjectName(QStringLiteral("frmCalculator"));
    setWindowTitle(QStringLiteral("Vornel"));
    m_progress = std::make_unique<WindowProgress>(this);
    // FormCreate runs here, before any control exists.
    m_form = std::make_unique<vornel::Form>(vornel::Platform{*this, *this, *this, *this,
                                                             printers ? *printers : *this, this,
                                                             m_progress.get()},
                                            vornel::kTapeViewRows);
    buildControls();
    buildMenu();
    connectControls();
    connectClipboard();

    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    m_entry->setFocus();
}

// The tape model lets go of the tape before the form that owns it goes.
MainWindow::~MainWindow()
{
    // The dialogs run their handlers through this window's seam; they go first.
    delete m_editForm;
    m_editForm = nullptr;
    delete m_aboutForm;
    m_aboutForm = nullptr;
    delete m_tapeView;
    m_tapeView = nullptr;
    m_tapeModel.reset();
}

QIcon programIcon()
{
#ifdef Q_OS_WIN
    // The Windows build has no SVG module: the picture is drawn from the SVG when building.
    return QIcon(QStringLiteral(":/icons/vornel.png"));
#else
    return QIcon(QStringLiteral(":/icons/vornel.svg"));
#endif
}

void MainWindow::loadTapeFile(const std::string& fileName)
{
    run([this, &fileName] { m_form->loadTapeFile(fileName); });
}

void MainWindow::setDialogs(EditFormDialog* editForm, AboutForm* aboutForm)
{
    m_editForm = editForm;
    m_aboutForm = aboutForm;
    if (m_editForm)
        m_editForm->setHandlerRunner(&m_handlers);
}

// Made hidden, with an empty field and no operator, as it would stand before its first showing:
// Search again before any showing reads the same empty field.
EditFormDialog* MainWindow::editFormDialog()
{
    if (!m_editForm) {
        m_editForm = new EditFormDialog(this);
        m_editForm->setHandlerRunner(&m_handlers);
    }
    return m_editForm;
}

AboutForm* MainWindow::aboutFormDialog()
{
    if (!m_aboutForm)
        m_aboutForm = new AboutForm(this);
    return m_aboutForm;
}

QPushButton* MainWindow::button(Control c) const
{
    return qobject_cast<QPushButton*>(control(c));
}

void MainWindow::connectControls()
{
    m_entry->keyFilter = [this](char& key) {
        char k = key;
        const bool ok = m_handlers.run([this, &k] { m_form->edtExpressionKeyPress(k); });
        key = ok ? k : 0;
    };
    connect(m_entry, &QLineEdit::textChanged, this,
            [this] { run([this] { m_form->edtExpressionChange(); }); });

    for (int i = 0; i < vornel::kControlCount; ++i) {
        const auto c = static_cast<Control>(i);
        QPushButton* b = button(c);
        if (!b)
            continue;
        connect(b, &QPushButton::clicked, this, [this, b, c] {
            b->setFocus(Qt::OtherFocusReason);
            run([this, c] { m_form->click(c); });
        });
    }

    connect(radioGroup(Control::PrecisionGroup), &QButtonGroup::idClicked, this, [this](int id) {
        run([this, id] { m_form->clickPrecision(vornel::precisionModeOfItem(id)); });
    });
    connect(radioGroup(Control::PrintSelectGroup), &QButtonGroup::idClicked, this,
            [this](int id) { run([this, id] { m_form->clickPrintSelect(id); }); });
    connect(radioGroup(Control::PrintColGroup), &QButtonGroup::idClicked, this,
            [this](int id) { run([this, id] { m_form->clickPrintColumns(id); }); });

    connect(m_tapeView, &TapeView::lineChosen, this,
            [this](long row) { run([this, row] { m_form->selectTapeLine(row); }); });
    new TapeKeyboard(m_entry, m_tapeView, m_form->tape(),
                     [this](long row) { run([this, row] { m_form->moveTapeSelection(row); }); });
    connect(m_printPreviewAction, &QAction::triggered, this, &MainWindow::showPrintPreview);

    for (std::size_t i = 0; i < m_menuActions.size(); ++i) {
        const auto item = static_cast<MenuItem>(i);
        connect(m_menuActions[i], &QAction::triggered, this,
                [this, item] { run([this, item] { m_form->menu(item); }); });
    }
}

std::string MainWindow::text() const
{
    return m_heldEntry ? m_heldEntry->text : m_entry->text().toStdString();
}

// Setting the text the field holds already changes nothing and raises no change. While a batch
// holds the field, the change runs the change handler as the field's own signal would.
void MainWindow::setText(const std::string& text)
{
    if (m_heldEntry) {
        if (text == m_heldEntry->text)
            return;
        *m_heldEntry = {text, static_cast<int>(text.size()), 0};
        run([this] { m_form->edtExpressionChange(); });
        return;
    }
    const QString t = QString::fromStdString(text);
    if (t == m_entry->text())
        return;
    m_entry->setText(t);
}

void MainWindow::setCaret(int position)
{
    if (m_heldEntry) {
        m_heldEntry->caret = std::clamp(position, 0, static_cast<int>(m_heldEntry->text.size()));
        m_heldEntry->selectionLength = 0;
        return;
    }
    m_entry->deselect();
    m_entry->setCursorPosition(position);
}

int MainWindow::caret() const
{
    if (m_heldEntry)
        return m_heldEntry->caret;
    return m_entry->hasSelectedText() ? m_entry->selectionStart() : m_entry->cursorPosition();
}

int MainWindow::selectionLength() const
{
    if (m_heldEntry)
        return m_heldEntry->selectionLength;
    return m_entry->hasSelectedText() ? m_entry->selectionLength() : 0;
}

// The caret stands before the selection, as the core counts it.
void MainWindow::setSelection(int position, int length)
{
    if (length > 0 && m_heldEntry) {
        const int size = static_cast<int>(m_heldEntry->text.size());
        m_heldEntry->caret = std::clamp(position, 0, size);
        m_heldEntry->selectionLength = std::clamp(length, 0, size - m_heldEntry->caret);
    } else if (length > 0) {
        m_entry->setSelection(position + length, -length);
    } else {
        setCaret(position);
    }
}

// As the field takes a typed character: at the caret, replacing the selection, within the
// limit of typed characters.
bool MainWindow::typeCharacter(char c)
{
    if (m_heldEntry) {
        HeldEntry& e = *m_heldEntry;
        if (e.text.size() - static_cast<std::size_t>(e.selectionLength) + 1 >
            static_cast<std::size_t>(vornel::kTypedCharacterLimit))
            return false;
        e.text.replace(static_cast<std::size_t>(e.caret),
                       static_cast<std::size_t>(e.selectionLength), 1, c);
        e.caret += 1;
        e.selectionLength = 0;
        run([this] { m_form->edtExpressionChange(); });
        return true;
    }
    if (m_entry->text().size() - m_entry->selectedText().size() + 1 > vornel::kTypedCharacterLimit)
        return false;
    m_entry->insert(QString(QChar::fromLatin1(c)));
    return true;
}

// The field and the tape's view are told once, at the end: the field's text is set without
// its change signal, whose handler has run for every change already.
void MainWindow::beginBatch()
{
    if (m_heldEntry)
        return;
    m_heldEntry = HeldEntry{m_entry->text().toStdString(), caret(), selectionLength()};
    m_tapeModel->holdNotices();
}

void MainWindow::endBatch()
{
    if (!m_heldEntry)
        return;
    const HeldEntry held = *std::exchange(m_heldEntry, std::nullopt);
    const QString text = QString::fromStdString(held.text);
    if (text != m_entry->text()) {
        const QSignalBlocker blocker(m_entry);
        m_entry->setText(text);
    }
    setSelection(held.caret, held.selectionLength);
    m_tapeModel->releaseNotices();
}

void MainWindow::checkRadioItem(Control group, int index)
{
    if (QButtonGroup* g = radioGroup(group))
        if (QAbstractButton* b = g->button(index))
            b->setChecked(true);
}

void MainWindow::beep()
{
    QApplication::beep();
}

std::string MainWindow::clipboardText() const
{
    return QGuiApplication::clipboard()->text().toStdString();
}

void MainWindow::setClipboardText(const std::string& text)
{
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

std::optional<Control> MainWindow::focusedControl() const
{
    QWidget* focus = QApplication::focusWidget();
    for (int i = 0; focus && i < vornel::kControlCount; ++i) {
        const auto c = static_cast<Control>(i);
        if (QButtonGroup* group = radioGroup(c)) {
            if (group->buttons().contains(qobject_cast<QAbstractButton*>(focus)))
                return c;
        } else if (control(c) == focus) {
            return c;
        }
    }
    return std::nullopt;
}

// Ctrl+C and Ctrl+V run the core's copy and paste for the control that has the focus: in the
// entry field through the field's own keys and its context menu, in the tape and on the other
// controls through a filter of their keys, so that the list's own copy of a row's text never
// runs. The field's own undo gives way to the window's Undo and Redo.
void MainWindow::connectClipboard()
{
    m_entry->setUndoToWindow(true);
    m_entry->pasteHandler = [this] { run([this] { m_form->pasteInto(Control::edtExpression); }); };
    m_entry->copyHandler = [this] { run([this] { m_form->copyFrom(Control::edtExpression); }); };
    m_entry->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_entry, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(m_entry);
        menu.setObjectName(QStringLiteral("entryContextMenu"));
        QAction* copy = menu.addAction(QStringLiteral("&Copy"));
        copy->setObjectName(QStringLiteral("entryCopy"));
        QAction* paste = menu.addAction(QStringLiteral("&Paste"));
        paste->setObjectName(QStringLiteral("entryPaste"));
        QAction* chosen = menu.exec(m_entry->mapToGlobal(at));
        if (chosen == copy)
            run([this] { m_form->copyFrom(Control::edtExpression); });
        else if (chosen == paste)
            run([this] { m_form->pasteInto(Control::edtExpression); });
    });
    for (int i = 0; i < vornel::kControlCount; ++i) {
        const auto c = static_cast<Control>(i);
        if (c == Control::edtExpression)
            continue;
        if (QButtonGroup* group = radioGroup(c))
            for (QAbstractButton* b : group->buttons())
                b->installEventFilter(this);
        else if (QWidget* w = control(c))
            w->installEventFilter(this);
    }
}

// The icon comes once the window has been painted: drawing it loads the SVG or PNG readers, which
// the window's first paint does not need. It is the application's too, so that the dialogs and
// message boxes show it.
bool MainWindow::event(QEvent* event)
{
    if (event->type() == QEvent::Paint && !m_painted) {
        m_painted = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                const QIcon icon = programIcon();
                QApplication::setWindowIcon(icon);
                setWindowIcon(icon);
                if (afterFirstPaint)
                    std::exchange(afterFirstPaint, nullptr)();
            },
            Qt::QueuedConnection);
    }
    return QMainWindow::event(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool paste = FilteredLineEdit::isPasteKey(key);
        const bool copy = FilteredLineEdit::isCopyKey(key);
        if (paste || copy) {
            // Taken before the list's own shortcuts, then handled as the key press.
            event->accept();
            if (event->type() == QEvent::KeyPress) {
                if (std::optional<Control> c = focusedControl()) {
                    const Control focused = *c;
                    if (paste)
                        run([this, focused] { m_form->pasteInto(focused); });
                    else
                        run([this, focused] { m_form->copyFrom(focused); });
                }
            }
            return event->type() == QEvent::KeyPress;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::setFocus(Control c)
{
    if (QButtonGroup* group = radioGroup(c)) {
        if (QAbstractButton* checked = group->checkedButton())
            checked->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (QWidget* w = control(c))
        w->setFocus(Qt::OtherFocusReason);
}

void MainWindow::setEnabled(Control c, bool enabled)
{
    if (QWidget* w = control(c))
        w->setEnabled(enabled);
}

void MainWindow::closeMainWindow()
{
    close();
}

// Qt's own dialog, so that it behaves alike on every desktop. Qt's dialog has no read-only check
// box; the program would ignore its state anyway.
bool MainWindow::executeFileDialog(vornel::FileDialog& settings)
{
    QFileDialog dialog(this);
    dialog.setObjectName(QString::fromStdString(settings.name));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (!settings.title.empty())
        dialog.setWindowTitle(QString::fromStdString(settings.title));
    dialog.setNameFilter(QString::fromStdString(settings.filterName) + QStringLiteral(" (") +
                         QString::fromStdString(settings.filterPattern) + QLatin1Char(')'));
    dialog.setDefaultSuffix(QString::fromStdString(settings.defaultExt));
    // A name typed in full is taken whatever its extension, as the platform's own dialogs take
    // it: the filter only decides which files the list shows plainly, the others are greyed.
    if (auto* model = dialog.findChild<QFileSystemModel*>())
        model->setNameFilterDisables(true);
    if (settings.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(settings.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    }
    if (!settings.fileName.empty())
        dialog.selectFile(qtPath(settings.fileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    settings.fileName = corePath(dialog.selectedFiles().constFirst());
    return true;
}

QPrinter& MainWindow::printer()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>();
    return *m_printer;
}

QString MainWindow::documentName() const
{
    const std::string& file = m_form->SaveDialog1.fileName;
    if (file.empty())
        return QStringLiteral("Vornel tape");
    return QFileInfo(qtPath(file)).fileName();
}

// A tape file that is itself named ".pdf" keeps its whole name before the ".pdf", so that the
// print does not overwrite the tape.
QString MainWindow::pdfFileName() const
{
    const std::string& file = m_form->SaveDialog1.fileName;
    if (file.empty())
        return QDir(m_printFileFolder).filePath(QStringLiteral("Vornel tape.pdf"));
    const QFileInfo tape(qtPath(file));
    const bool pdf = tape.suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0;
    return tape.dir().filePath((pdf ? tape.fileName() : tape.completeBaseName()) +
                               QStringLiteral(".pdf"));
}

// A printer that prints into a PDF file (the one the dialog offers when no printer is installed,
// or the one chosen in it last) is given the file of this tape; without a name the dialog would
// offer the home folder itself, which it then refuses, so OK could not end it.
void MainWindow::nameDocument()
{
    printer().setDocName(documentName());
    if (printer().outputFormat() == QPrinter::PdfFormat)
        printer().setOutputFileName(pdfFileName());
}

bool MainWindow::executePrintDialog()
{
    // Where the dialog prints only on installed printers, a printer installed since the last
    // print is found anew.
    if (!kPrintDialogPrintsToFile && printer().outputFormat() != QPrinter::NativeFormat)
        m_printer.reset();
    checkPrintDialogCanPrint(printer(), kPrintDialogPrintsToFile);
    nameDocument();
    QPrintDialog dialog(&printer(), this);
    dialog.setObjectName(QStringLiteral("dlgPrint"));
    // With a printer chosen, Qt's own dialog still offers a file to print into in place of it.
    if (auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("filename")))
        file->setText(pdfFileName());
    return dialog.exec() == QDialog::Accepted;
}

vornel::EditForm& MainWindow::editForm()
{
    return editFormDialog()->editForm();
}

void MainWindow::describeEditForm(vornel::EditFormUse use)
{
    Q_ASSERT(m_editForm);
    m_editForm->describe(use);
}

vornel::ModalResult MainWindow::showEditForm()
{
    return editFormDialog()->showModal();
}

void MainWindow::showAboutBox()
{
    aboutFormDialog()->showModal();
}

void MainWindow::showInformation(std::string_view text)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Information"),
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                    QMessageBox::Ok, this);
    box.exec();
}

std::unique_ptr<vornel::PrintOutput> MainWindow::startSystemPrinterDocument()
{
    printer().setDocName(documentName());
    return startTextDocument(printer());
}

// The preview draws the pages on the printer chosen last (its paper, margins and resolution)
// through the same text device as a print, from the text the print command would send. Its own
// print button prints those pages.
void MainWindow::showPrintPreview()
{
    // The printed text is gathered first, with the progress of a print: a preview stopped there
    // shows nothing.
    PrintedText text;
    if (!m_handlers.run([this, &text] { m_form->writeSystemPrint(text); }))
        return;
    nameDocument();
    // Its Print button prints those pages, with the progress of a print.
    PrintPreview dialog(
        text, printer(),
        [this, &text] {
            run([this, &text] {
                const std::unique_ptr<vornel::PrintOutput> output = startTextDocument(printer());
                try {
                    vornel::ProgressReport report(m_progress.get(), text.writes(),
                                                  vornel::kProgressPrintedRows);
                    output->setFont(text.face(), text.points());
                    for (std::size_t i = 0; i < text.writes(); ++i) {
                        report.at(i);
                        output->write(text.writeAt(i));
                    }
                } catch (const vornel::CommandCancelled&) {
                    output->abandon();
                    throw;
                }
                output->close();
            });
        },
        this);
    dialog.exec();
}

std::unique_ptr<vornel::PrintOutput> MainWindow::openPort(int port)
{
    return vornel::sys::openPortDevice(portDeviceName(port), vornel::sys::PortOpening::Device);
}

} // namespace vornel::app

namespace vornel::app {

void MainWindow::setJournal(vornel::journal::Session* journal)
{
    m_journal = journal;
    m_form->setJournal(journal);
    if (journal) {
        auto* poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [this] { tellJournalFault(); });
        poll->start(1000);
    }
}

// Told once a session, in a sentence of its own; the window goes on calculating.
void MainWindow::tellJournalFault()
{
    if (!m_journal)
        return;
    if (std::optional<std::string> fault = m_journal->takeError())
        showErrorBox(this, QString::fromStdString(*fault));
}

// The window's close hands its whole state to the journal: closing asks nothing.
void MainWindow::closeEvent(QCloseEvent* event)
{
    if (m_journal) {
        m_form->endJournal();
        m_journal = nullptr;
    }
    QMainWindow::closeEvent(event);
}

// File > Reopen last tape (Ctrl+Shift+T), File > Recent tapes with the last 10 ended sessions,
// File > Forget recent tapes: their items are the menu table's.
void MainWindow::buildJournalItems()
{
    menuAction(vornel::MenuItem::ReopenLast1)
        ->setShortcut(QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_T));
    for (QAction* action : menuBar()->findChildren<QAction*>()) {
        if (action->objectName() == QStringLiteral("RecentTapes1")) {
            m_recentTapes = new QMenu(this);
            m_recentTapes->setObjectName(QStringLiteral("RecentTapesMenu"));
            action->setMenu(m_recentTapes);
            connect(m_recentTapes, &QMenu::aboutToShow, this, [this] { fillRecentTapes(); });
        } else if (action->objectName() == QStringLiteral("ForgetRecentTapes1")) {
            connect(action, &QAction::triggered, this, [this] { forgetRecentTapes(); });
        }
    }
}

void MainWindow::fillRecentTapes()
{
    m_recentTapes->clear();
    const std::vector<vornel::journal::EndedSession> ended =
        m_journal ? m_journal->endedSessions(10) : std::vector<vornel::journal::EndedSession>{};
    if (ended.empty()) {
        m_recentTapes->addAction(QStringLiteral("(none)"))->setEnabled(false);
        return;
    }
    for (std::size_t i = 0; i < ended.size(); ++i) {
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(ended[i].time / 1'000'000);
        QString text =
            QLocale().toString(when, QLocale::ShortFormat) + QStringLiteral(" — ") +
            (ended[i].lineCount == 1 ? QStringLiteral("1 line")
                                     : QStringLiteral("%1 lines").arg(ended[i].lineCount));
        if (!ended[i].lastResult.empty())
            text += QStringLiteral(" — ") + QString::fromStdString(ended[i].lastResult).trimmed();
        QAction* item = m_recentTapes->addAction(text);
        connect(item, &QAction::triggered, this, [this, i, file = ended[i].file] {
            run([this, i, &file] {
                if (m_journal)
                    m_journal->choose(file);
                m_form->reopenTape(i);
            });
        });
    }
}

void MainWindow::forgetRecentTapes()
{
    if (!m_journal)
        return;
    if (QMessageBox::question(this, QStringLiteral("Vornel"),
                              QStringLiteral("Forget the recent tapes? Their journals are "
                                             "removed from the disk.")) == QMessageBox::Yes)
        m_journal->forgetEnded();
}

} // namespace vornel::app
