// Answers the modal windows of a run on the real windows.
#include "modal_answerer.h"

#include <QAbstractButton>
#include <QAbstractPrintDialog>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include "app/aboutform.h"
#include "app/editformdialog.h"
#include "app/filteredlineedit.h"
#include "script_text.h"
#include "window_input.h"
#include "window_session.h"

namespace vornel::replay {

namespace {

// How long a modal window may take to become active before the run fails: far beyond what the
// platform takes even on a loaded machine under the sanitizers.
constexpr int kActivationWaitMs = 30000;

void closeBox(QWidget* window)
{
    if (QWindow* handle = window->windowHandle())
        handle->close();
    else
        window->close();
}

QAbstractButton* dialogButton(QDialog* dialog, QDialogButtonBox::StandardButton which)
{
    for (QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>())
        if (QPushButton* b = box->button(which))
            return b;
    return nullptr;
}

void cancel(QDialog* dialog)
{
    if (QAbstractButton* b = dialogButton(dialog, QDialogButtonBox::Cancel))
        clickCentre(b);
    if (dialog->isVisible())
        dialog->reject();
}

bool isActiveModal(const QDialog* dialog)
{
    return dialog->isVisible() && QApplication::activeWindow() == dialog &&
           (!dialog->isModal() || QApplication::activeModalWidget() == dialog);
}

// The dialog as a message names it: its object name, or a box's title.
std::string dialogName(const QDialog* dialog)
{
    if (!dialog->objectName().isEmpty())
        return dialog->objectName().toStdString();
    return "'" + bytesOf(dialog->windowTitle()) + "'";
}

} // namespace

ModalAnswerer::ModalAnswerer(WindowSession& session) : m_s(session) {}

ModalAnswerer::~ModalAnswerer() = default;

bool ModalAnswerer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched->isWidgetType()) {
        auto* dialog = qobject_cast<QDialog*>(static_cast<QWidget*>(watched));
        if (dialog && dialog->isWindow()) {
            if (event->type() == QEvent::Show)
                shown(dialog);
            else if (event->type() == QEvent::WindowActivate && m_waiting.count(dialog) != 0)
                QTimer::singleShot(0, dialog, [this, dialog] { answerIfActive(dialog); });
            else if (event->type() == QEvent::Hide)
                stopWaiting(dialog);
        }
    }
    return QObject::eventFilter(watched, event);
}

void ModalAnswerer::shown(QDialog* dialog)
{
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        // A file or print dialog asks or refuses with a box of its own: the user who chose
        // OK answers Yes (replace the file) or closes it; a dialog left open is cancelled.
        QWidget* owner = box->parentWidget();
        const bool dialogsOwn = qobject_cast<QFileDialog*>(owner) != nullptr ||
                                qobject_cast<QAbstractPrintDialog*>(owner) != nullptr;
        if (!dialogsOwn) {
            if (box->icon() == QMessageBox::Critical)
                m_s.out() << "error: " << bytesOf(box->text()) << "\n";
            else if (box->icon() == QMessageBox::Information)
                m_s.out() << "info: " << bytesOf(box->text()) << "\n";
            else
                m_s.out() << "unexpected box: " << bytesOf(box->text()) << "\n";
        }
        whenActive(box, [box] {
            if (QAbstractButton* yes = box->button(QMessageBox::Yes))
                clickCentre(yes);
            else if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                clickCentre(ok);
            else
                box->reject();
        });
        return;
    }
    const QString name = dialog->objectName();
    static const QStringList kNamed = {QStringLiteral("EditForm"), QStringLiteral("AboutForm"),
                                       QStringLiteral("SaveDialog1"), QStringLiteral("OpenDialog1"),
                                       QStringLiteral("dlgPrint")};
    if (!kNamed.contains(name)) {
        m_s.out() << "unexpected window: " << bytesOf(dialog->windowTitle()) << "\n";
        whenActive(dialog, [dialog] { dialog->reject(); });
        return;
    }
    connect(
        dialog, &QDialog::finished, this,
        [this, name](int result) {
            // A showing that ends while its tokens are played is told after the last token,
            // which may yet be a fault of the script.
            if (m_playing)
                m_endedWhilePlaying = result;
            else
                printEnd(name, result);
        },
        Qt::SingleShotConnection);
    if (name == QLatin1String("EditForm"))
        whenActive(dialog, [this] { answerEditForm(); });
    else if (name == QLatin1String("AboutForm"))
        whenActive(dialog, [this] { clickCentre(m_s.m_aboutForm->closeButton()); });
    else if (auto* files = qobject_cast<QFileDialog*>(dialog))
        whenActive(dialog, [this, files] { answerFileDialog(files); });
    else
        whenActive(dialog, [this, dialog] { answerPrintDialog(dialog); });
}

// The platform activates a window that shows a moment later, after the loop's first turns and
// on a loaded machine much later: until then the keys typed would go to the window below. The
// answer waits for the activation itself, checked again when it runs, since the activation may
// have moved on meanwhile.
void ModalAnswerer::whenActive(QDialog* dialog, std::function<void()> answer)
{
    stopWaiting(dialog);
    auto* deadline = new QTimer(dialog);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [this, dialog] { neverActive(dialog); });
    m_waiting[dialog] = Waiting{std::move(answer), deadline};
    deadline->start(kActivationWaitMs);
    QTimer::singleShot(0, dialog, [this, dialog] { answerIfActive(dialog); });
}

void ModalAnswerer::answerIfActive(QDialog* dialog)
{
    auto it = m_waiting.find(dialog);
    if (it == m_waiting.end() || !isActiveModal(dialog))
        return;
    std::function<void()> answer = std::move(it->second.answer);
    stopWaiting(dialog);
    answer();
}

void ModalAnswerer::neverActive(QDialog* dialog)
{
    stopWaiting(dialog);
    m_s.failLater("line " + std::to_string(m_s.lineNumber()) + ": the dialog " +
                  dialogName(dialog) + " did not become the active window within " +
                  std::to_string(kActivationWaitMs / 1000) + " seconds of showing");
    dialog->done(QDialog::Rejected);
}

void ModalAnswerer::stopWaiting(QDialog* dialog)
{
    auto it = m_waiting.find(dialog);
    if (it == m_waiting.end())
        return;
    it->second.deadline->deleteLater();
    m_waiting.erase(it);
}

void ModalAnswerer::answerEditForm()
{
    vornel::app::EditFormDialog* dialog = m_s.m_editForm;
    std::optional<Answer> answer = m_s.takeAnswer({AnswerKind::EditForm});
    if (answer) {
        m_playing = true;
        m_endedWhilePlaying.reset();
        playEditForm(dialog, *answer);
        m_playing = false;
        if (m_endedWhilePlaying)
            printEnd(dialog->objectName(), *m_endedWhilePlaying);
    }
    // A showing whose tokens ran out is cancelled.
    if (dialog->isVisible())
        closeBox(dialog);
}

void ModalAnswerer::playEditForm(vornel::app::EditFormDialog* dialog, const Answer& answer)
{
    auto field = [dialog]() -> QWidget* {
        QWidget* f = dialog->focusWidget();
        return f ? f : dialog->edit1();
    };
    auto ended = [&](const std::string& token, const char* how) {
        m_s.failLater("line " + std::to_string(answer.line) + ": editform token '" + token + "' " +
                      how + " after the dialog has ended");
    };
    for (const EditFormToken& token : answer.tokens) {
        if (!dialog->isVisible()) {
            ended(token.word, "comes");
            return;
        }
        switch (token.key) {
        case EditFormKey::Delete:
            pressKey(field(), Qt::Key_Delete);
            break;
        case EditFormKey::Home:
            pressKey(field(), Qt::Key_Home);
            break;
        case EditFormKey::End:
            pressKey(field(), Qt::Key_End);
            break;
        case EditFormKey::Left:
            pressKey(field(), Qt::Key_Left);
            break;
        case EditFormKey::Right:
            pressKey(field(), Qt::Key_Right);
            break;
        case EditFormKey::SelectAll:
            pressKey(field(), Qt::Key_Home);
            pressKey(field(), Qt::Key_End, Qt::ShiftModifier);
            break;
        case EditFormKey::Plus:
        case EditFormKey::Minus:
        case EditFormKey::Mul:
        case EditFormKey::Div:
            clickCentre(dialog->button(operatorOf(token.key)));
            break;
        case EditFormKey::Exit:
            clickCentre(dialog->closeButton());
            break;
        case EditFormKey::CloseBox:
            closeBox(dialog);
            break;
        case EditFormKey::Character:
            typeInto(field(), token.character);
            break;
        case EditFormKey::Text:
            for (char ch : token.word) {
                if (!dialog->isVisible()) {
                    ended(token.word, "goes on");
                    return;
                }
                typeInto(field(), ch);
            }
            break;
        }
    }
}

// The name goes into the dialog's file name field as typed text (one input method commit,
// as a paste would bring it, so that no completion list pops up over the dialog), then the
// dialog's Save or Open button is clicked. Typing in the field is what ends the selection of
// the file the dialog offered. A name the dialog refuses leaves it open; the user then
// cancels it.
void ModalAnswerer::answerFileDialog(QFileDialog* dialog)
{
    const bool save = dialog->acceptMode() == QFileDialog::AcceptSave;
    std::optional<Answer> answer = m_s.takeAnswer(
        {save ? AnswerKind::SaveFile : AnswerKind::OpenFile, AnswerKind::FileCancel});
    if (!answer || answer->kind == AnswerKind::FileCancel) {
        cancel(dialog);
        return;
    }
    const QString path = QDir::current().absoluteFilePath(QFile::decodeName(answer->file.c_str()));
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QAbstractButton* accept =
        dialogButton(dialog, save ? QDialogButtonBox::Save : QDialogButtonBox::Open);
    if (name && accept) {
        clickCentre(name);
        pressKey(name, Qt::Key_Home);
        pressKey(name, Qt::Key_End, Qt::ShiftModifier);
        QInputMethodEvent typed;
        typed.setCommitString(path);
        QCoreApplication::sendEvent(name, &typed);
        clickCentre(accept);
    }
    if (dialog->isVisible())
        cancel(dialog);
}

void ModalAnswerer::answerPrintDialog(QDialog* dialog)
{
    std::optional<Answer> answer = m_s.takeAnswer({AnswerKind::PrintOk, AnswerKind::PrintCancel});
    if (answer && answer->kind == AnswerKind::PrintOk) {
        if (QAbstractButton* ok = dialogButton(dialog, QDialogButtonBox::Ok))
            clickCentre(ok);
    }
    if (dialog->isVisible())
        cancel(dialog);
}

void ModalAnswerer::printEnd(const QString& name, int result)
{
    m_s.out() << "dialog " << name.toStdString()
              << (result == QDialog::Accepted ? " ok\n" : " cancel\n");
}

} // namespace vornel::replay
