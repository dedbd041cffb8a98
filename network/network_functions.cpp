// The network family of built-in functions: session mode, host flag, machine numbers and
// status, the mismatch flag, element owners, the element searches and the brain switch.
#include <algorithm>

#include "brain/executor.h"
#include "brain/functions.h"
#include "core/arena.h"
#include "network/session.h"
#include "project/element.h"

namespace brain {
namespace {

namespace word = project::word;
namespace flag = project::flag;

constexpr int32_t kTrue = -1;

// The search of element_find and machine_element_find: elements after e upward (stopping
// before the last element) or before e downward (stopping before element 0), whose id shares a
// bit with mask, that pass `extra`, in state any (kind +-1), off (+-2) or on (+-3). The
// count-th match, 0 when there is none or the kind is 0 or beyond +-3.
template <class Extra>
int32_t search(int32_t e, int32_t mask, int32_t count, int32_t kind, Extra extra) {
  const int from = arena::element_index(uint32_t(e));
  if (from < 0 || kind == 0 || kind > 3 || kind < -3) return 0;
  const int last = std::min(project::elements().last, arena::kElementCount - 1);
  const int step = kind > 0 ? 1 : -1;
  const int want = kind > 0 ? kind : -kind;
  for (int i = from + step; step > 0 ? i < last : i > 0; i += step) {
    const uint32_t* s = arena::state_of(i);
    if ((s[word::id] & uint32_t(mask)) == 0 || !extra(s)) continue;
    const bool on = (s[word::flags] & flag::on) != 0;
    if ((want == 2 && on) || (want == 3 && !on)) continue;
    if (--count <= 0) return int32_t(arena::element_value(i));
  }
  return 0;
}

}  // namespace

int32_t fn_network_mode(const CallRegs&) { return net::state().mode ? kTrue : 0; }
int32_t fn_host(const CallRegs&) { return net::state().host ? kTrue : 0; }

int32_t fn_machine_number_set(const CallRegs& r) {
  net::state().machine = std::clamp(r.eax, 0, net::kMaxMachine);
  return 0;
}
int32_t fn_machine_number(const CallRegs&) { return net::state().machine; }

int32_t fn_machine_status(const CallRegs& r) {
  const net::NetState& s = net::state();
  int32_t n = r.eax;
  if (n <= 0) return 0;
  if (n > 99) n = 100;
  if (n == s.machine) return s.counters[n] > 0 ? 2 : 1;
  return s.counters[n];
}

int32_t fn_network_mismatch(const CallRegs&) {
  net::NetState& s = net::state();
  if ((tick_counter() & 63) == 0) s.mismatch = false;
  return s.mismatch ? kTrue : 0;
}

int32_t fn_machine_element(const CallRegs& r) {
  const uint32_t* s = element_arg(r.eax);
  return s ? int32_t(s[word::machine]) : 0;
}

int32_t fn_enable(const CallRegs& r) {
  if (uint32_t* s = element_arg(r.eax)) s[word::flags] &= ~flag::brain_disabled;
  return 0;
}
int32_t fn_disable(const CallRegs& r) {
  if (uint32_t* s = element_arg(r.eax)) s[word::flags] |= flag::brain_disabled;
  return 0;
}

int32_t fn_element_find(const CallRegs& r) {
  if (!element_arg(r.eax)) return 0;
  if (r.ecx <= 0) return r.eax;
  return search(r.eax, r.ebx, r.ecx, r.edx, [](const uint32_t*) { return true; });
}

int32_t fn_machine_element_find(const CallRegs& r) {
  const uint32_t machine = uint32_t(r.ecx);
  return search(r.eax, r.ebx, 1, r.edx,
                [machine](const uint32_t* s) { return s[word::machine] == machine; });
}

}  // namespace brain
