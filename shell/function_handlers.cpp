// Binds the handlers of the built-in function table: the one list in brain/function_list.h,
// whose handlers each family defines in its own folder (brain::fn_<handler>). Linked as an
// object into every program of the engine, so the table is complete before main runs.
#include "brain/function_list.h"
#include "brain/functions.h"

namespace brain {

#define ZUVEL_DECLARE_built(h) int32_t fn_##h(const CallRegs&);
#define ZUVEL_DECLARE_pending(h)
#define ZUVEL_DECLARE(m1, name, argc, m2, family, handler, status, args, text) \
  ZUVEL_DECLARE_##status(handler)
ZUVEL_BRAIN_FUNCTIONS(ZUVEL_DECLARE)
#undef ZUVEL_DECLARE
#define ZUVEL_DECLARE(handler, family, status) ZUVEL_DECLARE_##status(handler)
ZUVEL_BRAIN_FILE_HANDLERS(ZUVEL_DECLARE)
#undef ZUVEL_DECLARE

namespace {

#define ZUVEL_HANDLER_built(h) &fn_##h
#define ZUVEL_HANDLER_pending(h) nullptr
#define ZUVEL_ROW(m1, name, argc, m2, family, handler, status, args, text) \
  ZUVEL_HANDLER_##status(handler),
#define ZUVEL_FILE_ROW(handler, family, status) ZUVEL_HANDLER_##status(handler),
const HandlerBinding kBinding = {{ZUVEL_BRAIN_FUNCTIONS(ZUVEL_ROW)},
                                 {ZUVEL_BRAIN_FILE_HANDLERS(ZUVEL_FILE_ROW)}};
#undef ZUVEL_ROW
#undef ZUVEL_FILE_ROW

const bool kBound = (bind_handlers(kBinding), true);

}  // namespace
}  // namespace brain
