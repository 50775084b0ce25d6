// Stand-in until this concern is built: every command throws, and vornel-replay refuses its
// actions with "not supported yet" before they can run.
#include <stdexcept>

#include "core/editform.h"
#include "core/form.h"

namespace vornel {

void Form::Search1Click() { throw std::logic_error("not supported yet"); }
void Form::Searchagain1Click() { throw std::logic_error("not supported yet"); }

} // namespace vornel
