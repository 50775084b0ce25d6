// The main window's platform interfaces and the wiring of its controls to the core's handlers.
#include "app/mainwindow.h"

#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>

#include "app/aboutform.h"
#include "app/editformdialog.h"
#include "app/filteredlineedit.h"
#include "app/systemnames.h"
#include "app/tapekeyboard.h"
#include "app/tapemodel.h"
#include "app/tapeview.h"
#include "app/textprinter.h"
#include "core/port_device.h"

namespace vornel::app {

using vornel::Control;
using vornel::MenuItem;

MainWindow::MainWindow(vornel::Printers* printers)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                               Qt::WindowCloseButtonHint),
      m_handlers([this](const QString& message) { showErrorBox(this, message); })
{
    setObjectName(QStringLiteral("frmCalculator"));
    setWindowTitle(QStringLiteral("Vornel"));
    setWindowIcon(programIcon());
    // FormCreate runs here, before any control exists.
    m_form = std::make_unique<vornel::Form>(
        vornel::Platform{*this, *this, *this, *this, printers ? *printers : *this}, 19);
    buildControls();
    buildMenu();
    connectControls();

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

    connect(radioGroup(Control::PrecisionGroup), &QButtonGroup::idClicked, this,
            [this](int id) { run([this, id] { m_form->clickPrecision(id); }); });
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
    return m_entry->text().toStdString();
}

// Setting the text the field holds already changes nothing and raises no change.
void MainWindow::setText(const std::string& text)
{
    const QString t = QString::fromStdString(text);
    if (t == m_entry->text())
        return;
    m_entry->setText(t);
}

void MainWindow::setCaret(int position)
{
    m_entry->deselect();
    m_entry->setCursorPosition(position);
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
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>();
        // With no printer installed the print dialog prints to a PDF file; without a name it
        // offers the home folder itself, which it then refuses, so OK could not end it.
        if (QPrinterInfo::availablePrinterNames().isEmpty())
            m_printer->setOutputFileName(QDir::home().filePath(QStringLiteral("Vornel tape.pdf")));
    }
    return *m_printer;
}

QString MainWindow::documentName() const
{
    const std::string& file = m_form->SaveDialog1.fileName;
    if (file.empty())
        return QStringLiteral("Vornel tape");
    return QFileInfo(qtPath(file)).fileName();
}

bool MainWindow::executePrintDialog()
{
    printer().setDocName(documentName());
    QPrintDialog dialog(&printer(), this);
    dialog.setObjectName(QStringLiteral("dlgPrint"));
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
    printer().setDocName(documentName());
    QPrintPreviewDialog dialog(&printer(), this);
    dialog.setObjectName(QStringLiteral("PrintPreviewDialog"));
    dialog.setWindowTitle(QStringLiteral("Print preview"));
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) {
        run([this, target] {
            const std::unique_ptr<vornel::PrintOutput> output = startTextDocument(*target);
            m_form->writeSystemPrint(*output);
            output->close();
        });
    });
    dialog.exec();
}

std::unique_ptr<vornel::PrintOutput> MainWindow::openPort(int port)
{
    return vornel::openPortDevice(portDeviceName(port), vornel::PortOpening::Device);
}

} // namespace vornel::app
