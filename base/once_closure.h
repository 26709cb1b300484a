#ifndef BASE_ONCE_CLOSURE_H_
#define BASE_ONCE_CLOSURE_H_

#include "base/once_callback.h"

namespace base {

// A move-only closure run at most once: posted work. Takes any callable of
// no arguments, move-only ones included (lambdas capturing a unique_ptr).
//
//   base::OnceClosure done = [p = std::move(owned)] { Use(*p); };
//   std::move(done).Run();
//
// Destroyed unrun, it destroys what it captured, where it is destroyed.
using OnceClosure = OnceCallback<void()>;

}  // namespace base

#endif  // BASE_ONCE_CLOSURE_H_
