#include "window/win32/accessible_win32.h"

#include <oleacc.h>

#include <cmath>
#include <iterator>
#include <string>
#include <utility>

#include "engine/window_texts.h"
#include "platform/win32_util.h"
#include "window/win32/accessible_object_win32.h"
#include "window/win32/system_dlls.h"

namespace korvel {

namespace {

// oleacc.dll is not one of the DLLs Windows only ever loads from its own
// folder: it is loaded from there by hand, like the graphics DLLs.
using LresultFromObjectFunction = LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN);
using AccessibleObjectFromWindowFunction = HRESULT(WINAPI*)(HWND, DWORD, REFIID, void**);

LresultFromObjectFunction lresult_from_object() {
  static const auto function =
      system_dlls::function<LresultFromObjectFunction>(L"oleacc.dll", "LresultFromObject");
  return function;
}

AccessibleObjectFromWindowFunction accessible_object_from_window() {
  static const auto function = system_dlls::function<AccessibleObjectFromWindowFunction>(
      L"oleacc.dll", "AccessibleObjectFromWindow");
  return function;
}

BSTR bstr(const std::string& text) {
  const std::optional<std::wstring> wide = platform::win32::widen(text);
  if (!wide) return SysAllocString(L"\uFFFD");
  return SysAllocStringLen(wide->data(), static_cast<UINT>(wide->size()));
}

LONG role_of(Role role) {
  switch (role) {
    case Role::kText: return ROLE_SYSTEM_STATICTEXT;
    case Role::kGraphic: return ROLE_SYSTEM_GRAPHIC;
    case Role::kField: return ROLE_SYSTEM_TEXT;
    case Role::kButton: return ROLE_SYSTEM_PUSHBUTTON;
    case Role::kCheckBox: return ROLE_SYSTEM_CHECKBUTTON;
    case Role::kProgressBar: return ROLE_SYSTEM_PROGRESSBAR;
  }
  return ROLE_SYSTEM_CLIENT;
}

void set_child(VARIANT* out, LONG child) {
  out->vt = VT_I4;
  out->lVal = child;
}

}  // namespace

// The client object. Children are simple elements, named by their number.
class WindowAccessibility::Client final : public AccessibleObject {
 public:
  explicit Client(WindowAccessibility* owner) : owner_(owner) {}

  // The window is gone: every call fails from then on.
  void detach() { owner_ = nullptr; }

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    if (parent == nullptr) return E_POINTER;
    *parent = nullptr;
    if (owner_ == nullptr) return RPC_E_DISCONNECTED;
    const auto from_window = accessible_object_from_window();
    if (from_window == nullptr) return E_FAIL;
    return from_window(owner_->window_, static_cast<DWORD>(OBJID_WINDOW), __uuidof(IDispatch),
                       reinterpret_cast<void**>(parent));
  }

  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
    if (count == nullptr) return E_POINTER;
    if (owner_ == nullptr) return RPC_E_DISCONNECTED;
    *count = static_cast<LONG>(record().size());
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT id, IDispatch** child) override {
    if (child == nullptr) return E_POINTER;
    *child = nullptr;
    const Control* control = nullptr;
    if (HRESULT hr = resolve(id, &control); FAILED(hr)) return hr;
    // A child is a simple element of this object, not an object of its own.
    return control != nullptr ? S_FALSE : E_INVALIDARG;
  }

  HRESULT STDMETHODCALLTYPE get_accName(VARIANT id, BSTR* name) override {
    if (name == nullptr) return E_POINTER;
    *name = nullptr;
    const Control* control = nullptr;
    if (HRESULT hr = resolve(id, &control); FAILED(hr)) return hr;
    if (control != nullptr) {
      *name = bstr(control->name);
    } else {
      // The client area is called by the window's title.
      wchar_t title[256] = {};
      GetWindowTextW(owner_->window_, title, static_cast<int>(std::size(title)));
      *name = SysAllocString(title);
    }
    return *name != nullptr ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT id, BSTR* value) override {
    if (value == nullptr) return E_POINTER;
    *value = nullptr;
    const Control* control = nullptr;
    if (HRESULT hr = resolve(id, &control); FAILED(hr)) return hr;
    if (control == nullptr ||
        (control->role != Role::kField && control->role != Role::kProgressBar)) {
      return DISP_E_MEMBERNOTFOUND;
    }
    *value = bstr(control->value);
    return *value != nullptr ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT id, BSTR* text) override {
    return no_text(id, text);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT id, BSTR* text) override {
    return no_text(id, text);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT id, LONG* topic) override {
    if (topic != nullptr) *topic = 0;
    return no_text(id, file);
  }

  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT id, VARIANT* role) override {
    if (role == nullptr) return E_POINTER;
    VariantInit(role);
    const Control* control = nullptr;
    if (HRESULT hr = resolve(id, &control); FAILED(hr)) return hr;
    set_child(role, control != nullptr ? role_of(control->role) : ROLE_SYSTEM_CLIENT);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_accState(VARIANT id, VARIANT* state) override {
    if (state == nullptr) return E_POINTER;
    VariantInit(state);
    const Control* control = nullptr;
    if (HRESULT hr = resolve(id, &control); FAILED(hr)) return hr;
    LONG bits = 0;
    if (control == nullptr) {
      bits = STATE_SYSTEM_FOCUSABLE;
      if (owner_->has_keyboard() && !owner_->controls_.focused_index())
        bits |= STATE_SYSTEM_FOCUSED;
    } else {
      if (!control->enabled) bits |= STATE_SYSTEM_UNAVAILABLE;
      if (control->focusable()) bits |= STATE_SYSTEM_FOCUSABLE;
      if (owner_->controls_.has_focus(*control) && control->focusable() && owner_->has_keyboard()) {
        bits |= STATE_SYSTEM_FOCUSED;
      }
      if (control->checked) bits |= STATE_SYSTEM_CHECKED;
      if (control->is_default) bits |= STATE_SYSTEM_DEFAULT;
      if (control->role == Role::kText || control->role == Role::kGraphic ||
          control->role == Role::kProgressBar) {
        bits |= STATE_SYSTEM_READONLY;
      }
    }
    set_child(state, bits);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT id, BSTR* shortcut) override {
    if (shortcut == nullptr) return E_POINTER;
    *shortcut = nullptr;
    const Control* control = nullptr;
    if (HRESULT hr = resolve(id, &control); FAILED(hr)) return hr;
    // The keys that press a button from anywhere on the page.
    if (control != nullptr && control->role == Role::kButton && control->is_default) {
      *shortcut = bstr(window_texts::kEnterKey);
    } else if (control != nullptr && control->action == Command::kCancel) {
      *shortcut = bstr(window_texts::kEscapeKey);
    } else {
      return DISP_E_MEMBERNOTFOUND;
    }
    return *shortcut != nullptr ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
    if (focus == nullptr) return E_POINTER;
    VariantInit(focus);
    if (owner_ == nullptr) return RPC_E_DISCONNECTED;
    if (!owner_->has_keyboard()) return S_FALSE;  // VT_EMPTY: not in this window
    const std::optional<std::size_t> at = owner_->controls_.focused_index();
    set_child(focus, at ? static_cast<LONG>(*at + 1) : CHILDID_SELF);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    if (selection == nullptr) return E_POINTER;
    VariantInit(selection);
    return owner_ == nullptr ? RPC_E_DISCONNECTED : DISP_E_MEMBERNOTFOUND;
  }

  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT id, BSTR* action) override {
    if (action == nullptr) return E_POINTER;
    *action = nullptr;
    const Control* control = nullptr;
    if (HRESULT hr = resolve(id, &control); FAILED(hr)) return hr;
    if (control == nullptr || control->action == Command::kNone) return DISP_E_MEMBERNOTFOUND;
    // What is done to the control, in the window's language.
    const char* text = control->role == Role::kCheckBox
                           ? (control->checked ? window_texts::kUntick : window_texts::kTick)
                           : window_texts::kPress;
    *action = bstr(text);
    return *action != nullptr ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT id) override {
    const Control* control = nullptr;
    if (HRESULT hr = resolve(id, &control); FAILED(hr)) return hr;
    if (flags != SELFLAG_TAKEFOCUS || control == nullptr) return DISP_E_MEMBERNOTFOUND;
    if (!control->focusable()) return E_FAIL;
    owner_->controls_.request(
        {ControlRequest::Kind::kFocus, control->role, control->name, std::string()});
    SetFocus(owner_->window_);
    owner_->wake_();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                        VARIANT id) override {
    if (left == nullptr || top == nullptr || width == nullptr || height == nullptr)
      return E_POINTER;
    *left = *top = *width = *height = 0;
    const Control* control = nullptr;
    if (HRESULT hr = resolve(id, &control); FAILED(hr)) return hr;
    RECT area;
    if (control != nullptr) {
      area = {static_cast<LONG>(std::floor(control->rect.left)),
              static_cast<LONG>(std::floor(control->rect.top)),
              static_cast<LONG>(std::ceil(control->rect.right)),
              static_cast<LONG>(std::ceil(control->rect.bottom))};
    } else if (!GetClientRect(owner_->window_, &area)) {
      return E_FAIL;
    }
    POINT corner = {area.left, area.top};
    if (!ClientToScreen(owner_->window_, &corner)) return E_FAIL;
    *left = corner.x;
    *top = corner.y;
    *width = area.right - area.left;
    *height = area.bottom - area.top;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
    if (end == nullptr) return E_POINTER;
    VariantInit(end);
    const Control* control = nullptr;
    if (HRESULT hr = resolve(start, &control); FAILED(hr)) return hr;
    const LONG count = static_cast<LONG>(record().size());
    LONG to = 0;
    if (control == nullptr) {
      if (direction == NAVDIR_FIRSTCHILD) to = 1;
      if (direction == NAVDIR_LASTCHILD) to = count;
    } else if (direction == NAVDIR_NEXT) {
      to = start.lVal + 1;
    } else if (direction == NAVDIR_PREVIOUS) {
      to = start.lVal - 1;
    }
    if (to < 1 || to > count) return S_FALSE;
    set_child(end, to);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* found) override {
    if (found == nullptr) return E_POINTER;
    VariantInit(found);
    if (owner_ == nullptr) return RPC_E_DISCONNECTED;
    POINT at = {x, y};
    RECT area;
    if (!ScreenToClient(owner_->window_, &at) || !GetClientRect(owner_->window_, &area)) {
      return E_FAIL;
    }
    if (!PtInRect(&area, at)) return S_FALSE;
    LONG child = CHILDID_SELF;
    const std::vector<Control>& controls = record();
    for (std::size_t i = 0; i < controls.size(); ++i) {
      if (controls[i].rect.contains(static_cast<float>(at.x), static_cast<float>(at.y))) {
        child = static_cast<LONG>(i + 1);
      }
    }
    set_child(found, child);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT id) override {
    const Control* control = nullptr;
    if (HRESULT hr = resolve(id, &control); FAILED(hr)) return hr;
    if (control == nullptr || control->action == Command::kNone) return DISP_E_MEMBERNOTFOUND;
    if (!control->enabled) return E_FAIL;
    // Done by the next frame: the call returns at once, also for
    // "Parcourir…", whose dialog then waits for the user.
    owner_->controls_.request(
        {ControlRequest::Kind::kDefaultAction, control->role, control->name, std::string()});
    owner_->wake_();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }

  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT id, BSTR value) override {
    const Control* control = nullptr;
    if (HRESULT hr = resolve(id, &control); FAILED(hr)) return hr;
    if (control == nullptr || control->role != Role::kField) return DISP_E_MEMBERNOTFOUND;
    if (!control->enabled) return E_FAIL;
    const std::wstring_view text =
        value != nullptr ? std::wstring_view(value, SysStringLen(value)) : std::wstring_view();
    owner_->controls_.request({ControlRequest::Kind::kSetValue, control->role, control->name,
                               platform::win32::narrow(text)});
    owner_->wake_();
    return S_OK;
  }

 private:
  ~Client() override = default;

  const std::vector<Control>& record() const { return owner_->controls_.record(); }

  // The control `id` names: null for the client area itself.
  HRESULT resolve(const VARIANT& id, const Control** control) const {
    *control = nullptr;
    if (owner_ == nullptr) return RPC_E_DISCONNECTED;
    if (id.vt != VT_I4) return E_INVALIDARG;
    if (id.lVal == CHILDID_SELF) return S_OK;
    const std::vector<Control>& controls = record();
    if (id.lVal < 1 || static_cast<std::size_t>(id.lVal) > controls.size()) return E_INVALIDARG;
    *control = &controls[static_cast<std::size_t>(id.lVal - 1)];
    return S_OK;
  }

  HRESULT no_text(const VARIANT& id, BSTR* text) const {
    if (text == nullptr) return E_POINTER;
    *text = nullptr;
    const Control* control = nullptr;
    if (HRESULT hr = resolve(id, &control); FAILED(hr)) return hr;
    return DISP_E_MEMBERNOTFOUND;
  }

  WindowAccessibility* owner_;
};

WindowAccessibility::WindowAccessibility(HWND window, PageControls& controls,
                                         std::function<void()> wake)
    : window_(window), controls_(controls), wake_(std::move(wake)) {}

WindowAccessibility::~WindowAccessibility() {
  if (client_ == nullptr) return;
  client_->detach();
  CoDisconnectObject(static_cast<IAccessible*>(client_), 0);
  client_->Release();
}

std::optional<LRESULT> WindowAccessibility::answer(WPARAM w, LPARAM l) {
  // The object id comes as a 32-bit value that is not sign-extended.
  if (static_cast<LONG>(static_cast<DWORD>(l)) != OBJID_CLIENT) return std::nullopt;
  const auto from_object = lresult_from_object();
  if (from_object == nullptr) return std::nullopt;
  if (client_ == nullptr) client_ = new Client(this);
  return from_object(__uuidof(IAccessible), w, static_cast<IAccessible*>(client_));
}

void WindowAccessibility::notify(DWORD event, LONG child) const {
  NotifyWinEvent(event, window_, OBJID_CLIENT, child);
}

void WindowAccessibility::frame_drawn() {
  using Kind = ControlEvent::Kind;
  for (const ControlEvent& e : controls_.events()) {
    switch (e.kind) {
      case Kind::kReorder: notify(EVENT_OBJECT_REORDER, CHILDID_SELF); break;
      case Kind::kNameChange: notify(EVENT_OBJECT_NAMECHANGE, e.child); break;
      case Kind::kValueChange: notify(EVENT_OBJECT_VALUECHANGE, e.child); break;
      case Kind::kStateChange: notify(EVENT_OBJECT_STATECHANGE, e.child); break;
      case Kind::kFocus:
        // Focus events come only from the window that has the keyboard.
        if (has_keyboard()) notify(EVENT_OBJECT_FOCUS, e.child);
        break;
    }
  }
}

void WindowAccessibility::window_focused() {
  const std::optional<std::size_t> at = controls_.focused_index();
  notify(EVENT_OBJECT_FOCUS, at ? static_cast<LONG>(*at + 1) : CHILDID_SELF);
}

}  // namespace korvel
