#ifndef BASE_TUPLE_H_
#define BASE_TUPLE_H_

// Argument tuples of callbacks and tasks: Tuple0 to Tuple4 (up to six
// elements are supported) with members a, b, c, d, e, f. Element types may be
// references ("const std::string&") for tuples built only to make a call.

#include <utility>

template <typename... Ts>
struct Tuple;

template <>
struct Tuple<> {
  template <class F>
  void apply(F&& f) const { f(); }
};

template <class A>
struct Tuple<A> {
  A a;
  template <class F>
  void apply(F&& f) const { f(a); }
};

template <class A, class B>
struct Tuple<A, B> {
  A a;
  B b;
  template <class F>
  void apply(F&& f) const { f(a, b); }
};

template <class A, class B, class C>
struct Tuple<A, B, C> {
  A a;
  B b;
  C c;
  template <class F>
  void apply(F&& f) const { f(a, b, c); }
};

template <class A, class B, class C, class D>
struct Tuple<A, B, C, D> {
  A a;
  B b;
  C c;
  D d;
  template <class F>
  void apply(F&& f) const { f(a, b, c, d); }
};

template <class A, class B, class C, class D, class E>
struct Tuple<A, B, C, D, E> {
  A a;
  B b;
  C c;
  D d;
  E e;
  template <class F>
  void apply(F&& f) const { f(a, b, c, d, e); }
};

template <class A, class B, class C, class D, class E, class F6>
struct Tuple<A, B, C, D, E, F6> {
  A a;
  B b;
  C c;
  D d;
  E e;
  F6 f;
  template <class F>
  void apply(F&& fn) const { fn(a, b, c, d, e, f); }
};

typedef Tuple<> Tuple0;
template <class A>
using Tuple1 = Tuple<A>;
template <class A, class B>
using Tuple2 = Tuple<A, B>;
template <class A, class B, class C>
using Tuple3 = Tuple<A, B, C>;
template <class A, class B, class C, class D>
using Tuple4 = Tuple<A, B, C, D>;
template <class A, class B, class C, class D, class E>
using Tuple5 = Tuple<A, B, C, D, E>;

template <typename... Ts>
Tuple<Ts...> MakeTuple(const Ts&... args) {
  return Tuple<Ts...>{args...};
}

template <typename... Ts>
Tuple<const Ts&...> MakeRefTuple(const Ts&... args) {
  return Tuple<const Ts&...>{args...};
}

// Calls (obj->*method)(tuple elements in order).
template <class ObjT, class Method, typename... Ts>
void DispatchToMethod(ObjT* obj, Method method, const Tuple<Ts...>& args) {
  args.apply([&](const auto&... xs) { (obj->*method)(xs...); });
}

template <class Function, typename... Ts>
void DispatchToFunction(Function function, const Tuple<Ts...>& args) {
  args.apply([&](const auto&... xs) { (*function)(xs...); });
}

#endif  // BASE_TUPLE_H_
