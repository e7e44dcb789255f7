#ifndef RIDAZ_PARSERS_UNRESOLVED_SYMBOL_ERROR_HPP
#define RIDAZ_PARSERS_UNRESOLVED_SYMBOL_ERROR_HPP

#include "core/errors.hpp"

namespace ridaz {

// A name in a problem that no declaration binds. Throw sites construct it
// with the offending name and stream the rest of the sentence after it.
RIDAZ_DECLARE_ERROR(UnresolvedSymbolError);

}  // namespace ridaz

#endif
