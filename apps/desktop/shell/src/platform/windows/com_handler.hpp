#pragma once

#include <unknwn.h>
#include <windows.h>
#include <wrl/client.h>

#include <atomic>
#include <utility>

namespace corvane::platform::windows {

template <typename Interface, typename Function, typename Invoke>
class ComHandler;

/// A COM event or completion handler whose Invoke calls a function object: what WebView2 takes
/// for every callback. Written here because mingw-w64 has no WRL Callback.
template <typename Interface, typename Function, typename... Arguments>
class ComHandler<Interface, Function, HRESULT (STDMETHODCALLTYPE Interface::*)(Arguments...)> final
    : public Interface {
 public:
  ComHandler(const IID& iid, Function function) : iid_(iid), function_(std::move(function)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) {
      return E_POINTER;
    }
    if (IsEqualIID(iid, iid_) || IsEqualIID(iid, IID_IUnknown)) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) {
      delete this;
    }
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(Arguments... arguments) override {
    return function_(arguments...);
  }

 private:
  ~ComHandler() = default;

  std::atomic<ULONG> references_{1};
  const IID iid_;
  Function function_;
};

/// The handler of interface `Interface` (identified by `iid`) that calls `function`.
template <typename Interface, typename Function>
Microsoft::WRL::ComPtr<Interface> com_handler(const IID& iid, Function function) {
  Microsoft::WRL::ComPtr<Interface> handler;
  handler.Attach(
      new ComHandler<Interface, Function, decltype(&Interface::Invoke)>(iid, std::move(function)));
  return handler;
}

}  // namespace corvane::platform::windows
