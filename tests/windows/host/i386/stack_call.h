// Calls through the measuring thunk (call_measuring_stack.S): the 32-bit host's way to see
// whether a function removed its own arguments, as every export of the plug-in must.
#pragma once

#include <cstdint>
#include <initializer_list>

extern "C" std::uint32_t zda_call_measuring_stack(void (*function)(),
                                                  const std::uint32_t* arguments,
                                                  std::uint32_t count, std::int32_t* bytesLeft);

namespace zda::wine {

struct MeasuredCall {
  std::uint32_t result = 0;    // EAX: the function's answer, when it gives one
  std::int32_t bytesLeft = 0;  // argument bytes left on the stack: 0 for stdcall
};

// One 32-bit argument from a pointer, which is 32 bits wide here.
inline std::uint32_t Argument(const void* pointer) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

// Calls function with the arguments, each pushed as one 32-bit word, right to left.
template <typename Function>
MeasuredCall CallMeasuringStack(Function function, std::initializer_list<std::uint32_t> arguments) {
  MeasuredCall call;
  // void(*)() converts to and from every function type without a warning.
  call.result =
      zda_call_measuring_stack(reinterpret_cast<void (*)()>(function), arguments.begin(),
                               static_cast<std::uint32_t>(arguments.size()), &call.bytesLeft);
  return call;
}

}  // namespace zda::wine
