// What the window's taskbar button is told, through a stand-in for the
// shell's ITaskbarList3 (Wine's taskbar does nothing with progress).
#ifdef _WIN32

#include "window/win32/taskbar_button_win32.h"

#include <gtest/gtest.h>
#include <shobjidl.h>

#include <string>
#include <utility>
#include <vector>

using namespace korvel;

namespace {

// Records the progress calls it gets, as "state N" and "value DONE/TOTAL",
// and counts its references.
class RecordingTaskbar : public ITaskbarList3 {
 public:
  std::vector<std::string> calls;
  HWND window = nullptr;  // the window of the last call
  ULONG references = 1;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
  HRESULT STDMETHODCALLTYPE HrInit() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE AddTab(HWND) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DeleteTab(HWND) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ActivateTab(HWND) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetActiveAlt(HWND) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE MarkFullscreenWindow(HWND, WINBOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetProgressValue(HWND w, ULONGLONG done, ULONGLONG total) override {
    window = w;
    calls.push_back("value " + std::to_string(done) + "/" + std::to_string(total));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetProgressState(HWND w, TBPFLAG flags) override {
    window = w;
    calls.push_back("state " + std::to_string(static_cast<int>(flags)));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RegisterTab(HWND, HWND) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnregisterTab(HWND) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetTabOrder(HWND, HWND) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetTabActive(HWND, HWND, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ThumbBarAddButtons(HWND, UINT, LPTHUMBBUTTON) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE ThumbBarUpdateButtons(HWND, UINT, LPTHUMBBUTTON) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE ThumbBarSetImageList(HWND, HIMAGELIST) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetOverlayIcon(HWND, HICON, LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetThumbnailTooltip(HWND, LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetThumbnailClip(HWND, RECT*) override { return E_NOTIMPL; }

  // The calls since the last look.
  std::vector<std::string> take() { return std::exchange(calls, {}); }
};

using State = TaskbarProgress::State;
using Calls = std::vector<std::string>;

TEST(TaskbarButtonTest, StatesAndValuesReachTheTaskbarInOrder) {
  const HWND window = reinterpret_cast<HWND>(0x1234);
  RecordingTaskbar taskbar;
  {
    TaskbarButton button(window);
    button.show({State::kNormal, 10});  // before the button exists: nothing
    button.connect(&taskbar);
    EXPECT_TRUE(taskbar.take().empty());

    const struct Step {
      const char* name;
      TaskbarProgress shown;
      Calls expected;
    } steps[] = {
        {"the folder page", {}, {"state 0"}},
        {"the installation starts", {State::kNormal, 0}, {"state 2", "value 0/1000"}},
        {"it moves on: the value alone", {State::kNormal, 420}, {"value 420/1000"}},
        // The state before the value, so that no green bar shows first.
        {"it fails", {State::kError, 1000}, {"state 4", "value 1000/1000"}},
        {"Réessayer clears the button", {}, {"state 0"}},
        {"a new attempt", {State::kNormal, 0}, {"state 2", "value 0/1000"}},
        {"it completes", {}, {"state 0"}},
    };
    for (const Step& s : steps) {
      SCOPED_TRACE(s.name);
      button.show(s.shown);
      EXPECT_EQ(taskbar.take(), s.expected);
      EXPECT_EQ(taskbar.window, window);
    }

    // Explorer restarted: the new button is told its state afresh.
    RecordingTaskbar restarted;
    button.connect(&restarted);
    EXPECT_EQ(taskbar.references, 0u) << "the old taskbar is let go";
    button.show({});
    EXPECT_EQ(restarted.take(), Calls{"state 0"});
    button.connect(nullptr);
    EXPECT_EQ(restarted.references, 0u);
    button.show({State::kError, 1000});  // no taskbar: nothing, and no crash
  }

  RecordingTaskbar kept;
  {
    TaskbarButton button(window);
    button.connect(&kept);
  }
  EXPECT_EQ(kept.references, 0u) << "the button lets its taskbar go when it ends";
}

}  // namespace

#endif  // _WIN32
