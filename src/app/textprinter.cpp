// Stand-in until the text device is built: printing to the system printer fails.
#include "app/textprinter.h"

#include <stdexcept>

namespace vornel::app {

std::unique_ptr<vornel::PrintOutput> startTextDocument(QPrinter&)
{
    throw std::logic_error("not supported yet");
}

} // namespace vornel::app
