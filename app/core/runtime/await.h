#pragma once

#include <utility>

// Awaits `expr` as a statement of its own: the awaitable is built and named first, so no temporary of
// `expr` lives inside the co_await. g++ 12 destroys the temporaries of a co_await full-expression twice
// when the awaited operation throws (and mis-orders them on some paths). scripts/check-co-await.py
// holds every co_await of the tree to that: a name, std::move(name), a call with plain arguments, or
// this macro. For a result, name the awaitable by hand: `auto op = f(x); auto r = co_await std::move(op);`.
#define KESTROW_AWAIT(expr)       \
  do {                            \
    auto awaited_ = (expr);       \
    co_await std::move(awaited_); \
  } while (false)
