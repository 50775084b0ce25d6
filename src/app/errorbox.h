// The application's error box and the one place where the window runs a core handler: an error
// that a handler lets through ends it and is shown as a modal box "Vornel" with the stop icon,
// one OK button and the message followed by "."; the event loop then goes on with the state as
// the handler left it.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace vornel::app {

// The message of an error that is no std::exception and so has no text of its own.
inline constexpr const char* kUnknownErrorMessage = "Unknown error";

// Shows the message of an uncaught error, the final "." included.
using ErrorDisplay = std::function<void(const QString& message)>;

// The modal error box over `parent`.
void showErrorBox(QWidget* parent, const QString& message);

class HandlerRunner {
public:
    explicit HandlerRunner(ErrorDisplay display) : m_display(std::move(display)) {}

    // Tests put their own display here, so that no modal box opens.
    void setDisplay(ErrorDisplay display) { m_display = std::move(display); }

    // Runs a handler; returns false when it ended with an error, which has then been shown, or
    // when the user stopped it.
    bool run(const std::function<void()>& handler) const;

private:
    ErrorDisplay m_display;
};

} // namespace vornel::app
