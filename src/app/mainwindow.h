// The main window frmCalculator: the controls and the menu MainMenu1, with every signal forwarded
// to the core Form's handler of the same name. The window decides nothing itself; it implements
// the platform interfaces the core asks for (the entry field, the buttons' state and focus, the
// modal dialogs, the message boxes and the printers) with real widgets.
//
// Every handler runs through one seam (HandlerRunner) that shows the error box for an error the
// handler lets through. mainwindow.cpp holds the interfaces and the wiring, mainwindow_controls.cpp
// builds the controls and the menu.
#pragma once

#include <QMainWindow>
#include <array>
#include <memory>
#include <optional>

#include "app/errorbox.h"
#include "core/form.h"
#include "core/journal/session.h"
#include "core/platform.h"

class QButtonGroup;
class QGroupBox;
class QIcon;
class QPushButton;
class QAction;
class QMenu;
class QPrinter;

namespace vornel::app {

class AboutForm;
class EditFormDialog;
class FilteredLineEdit;
class WindowProgress;
class TapeModel;
class TapeView;

// The program's icon, the SVG that the desktop entry names.
QIcon programIcon();

class MainWindow : public QMainWindow,
                   public vornel::EntryField,
                   public vornel::WindowControls,
                   public vornel::Dialogs,
                   public vornel::MessageBoxes,
                   public vornel::Printers,
                   public vornel::Clipboard {
    Q_OBJECT
public:
    // The client area below the menu bar.
    static constexpr int kClientWidth = 622;
    static constexpr int kClientHeight = 381;

    // Builds the window and runs FormCreate; the window is centred on the screen. The printer
    // devices are the window's own (the print dialog's printer, the parallel ports) unless
    // `printers` stands in for them, as a scripted session's files do.
    explicit MainWindow(vornel::Printers* printers = nullptr);
    ~MainWindow() override;

    // The two dialogs live as long as the program. The window makes each when it is first needed;
    // a caller that wants to hold them from the start makes them and hands them over here.
    void setDialogs(EditFormDialog* editForm, AboutForm* aboutForm);
    EditFormDialog* editFormDialog();
    AboutForm* aboutFormDialog();

    // Loads the tape file named on the command line, as Load loads a file; an error goes to the
    // error box.
    void loadTapeFile(const std::string& fileName);

    // File > Print preview: the pages that the system printer would print, in the columns
    // chosen, before anything is printed.
    QAction* printPreviewAction() const { return m_printPreviewAction; }
    void showPrintPreview();

    vornel::Form& form() { return *m_form; }

    // The journal of the window's session from now on (kept by the caller, who closes it after
    // the window); none keeps nothing. A fault it meets goes to the error box once.
    void setJournal(vornel::journal::Session* journal);
    // Run once, after the window's first paint: the journal opens there, so that the start-up
    // does not wait for it.
    std::function<void()> afterFirstPaint;
    // The progress dialog of the long commands.
    WindowProgress& progress() { return *m_progress; }
    HandlerRunner& handlers() { return m_handlers; }

    FilteredLineEdit* entryField() const { return m_entry; }
    TapeView* tapeView() const { return m_tapeView; }
    QWidget* control(vornel::Control c) const { return m_controls[static_cast<int>(c)]; }
    QPushButton* button(vornel::Control c) const;
    QAction* menuAction(vornel::MenuItem item) const
    {
        return m_menuActions[static_cast<int>(item)];
    }
    // The buttons of a radio group; none for a control that is no radio group.
    QButtonGroup* radioGroup(vornel::Control group) const
    {
        return m_radioGroups[static_cast<int>(group)];
    }

    // EntryField
    std::string text() const override;
    void setText(const std::string& text) override;
    void setCaret(int position) override;
    int caret() const override;
    int selectionLength() const override;
    void setSelection(int position, int length) override;
    bool typeCharacter(char c) override;

    // WindowControls
    void setFocus(vornel::Control control) override;
    void setEnabled(vornel::Control control, bool enabled) override;
    void closeMainWindow() override;
    void checkRadioItem(vornel::Control group, int index) override;
    void beep() override;
    void beginBatch() override;
    void endBatch() override;

    // Clipboard: the system's clipboard, as QClipboard gives it.
    std::string clipboardText() const override;
    void setClipboardText(const std::string& text) override;

    // The control that has the focus, for Ctrl+C and Ctrl+V: a radio group for any of its
    // buttons; none when the focus is elsewhere.
    std::optional<vornel::Control> focusedControl() const;

    // Dialogs
    bool executeFileDialog(vornel::FileDialog& dialog) override;
    bool executePrintDialog() override;
    vornel::EditForm& editForm() override;
    vornel::ModalResult showEditForm() override;
    void describeEditForm(vornel::EditFormUse use) override;
    void showAboutBox() override;

    // MessageBoxes
    void showInformation(std::string_view text) override;

    // Printers
    std::unique_ptr<vornel::PrintOutput> startSystemPrinterDocument() override;
    std::unique_ptr<vornel::PrintOutput> openPort(int port) override;

private:
    void buildControls();
    void buildMenu();
    QPushButton* addButton(vornel::Control c);
    QGroupBox* addRadioGroup(vornel::Control c, const QRect& geometry);
    void connectControls();
    void connectClipboard();
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void run(const std::function<void()>& handler)
    {
        m_handlers.run(handler);
        tellJournalFault();
    }
    void buildJournalItems();
    void fillRecentTapes();
    void forgetRecentTapes();
    void tellJournalFault();

    HandlerRunner m_handlers;
    std::unique_ptr<WindowProgress> m_progress;
    std::unique_ptr<vornel::Form> m_form;
    std::unique_ptr<TapeModel> m_tapeModel;
    std::array<QWidget*, vornel::kControlCount> m_controls{};
    std::array<QAction*, vornel::kMenuItemCount> m_menuActions{};
    QAction* m_printPreviewAction = nullptr;
    std::array<QButtonGroup*, vornel::kControlCount> m_radioGroups{};
    FilteredLineEdit* m_entry = nullptr;
    TapeView* m_tapeView = nullptr;
    EditFormDialog* m_editForm = nullptr;
    AboutForm* m_aboutForm = nullptr;
    // dlgPrint's printer, made when first needed: setting one up asks the print system for its
    // printers, which would slow the start-up.
    QPrinter& printer();
    // The name of a print job and the title of a printed PDF: the tape file's name, once the
    // tape has been saved or loaded.
    QString documentName() const;
    // The PDF file that printing into a file offers: the tape file's name with ".pdf", in its
    // folder, once the tape has been saved or loaded; before that "Vornel tape.pdf" in
    // m_printFileFolder.
    QString pdfFileName() const;
    // Names the print job after the tape file and gives a printer into a PDF file its file.
    void nameDocument();
    std::unique_ptr<QPrinter> m_printer;
    // Where the print dialog offers its PDF file before the tape has a file: the home folder,
    // and for a scripted session the folder it runs in, since the dialog's OK creates and removes
    // that file to try it and parallel sessions must not share it.
    QString m_printFileFolder;
    bool m_painted = false;
    vornel::journal::Session* m_journal = nullptr;
    QMenu* m_recentTapes = nullptr;
    // The entry field's text, caret and selection while a batch holds the field's redraws.
    struct HeldEntry {
        std::string text;
        int caret = 0;
        int selectionLength = 0;
    };
    std::optional<HeldEntry> m_heldEntry;
};

} // namespace vornel::app
