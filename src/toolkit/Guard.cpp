/*
 * Runs work inside a catch of every exception, showing a std::exception through ErrorText::of and
 * anything else as 未知错误 over the parent.
 */
#include "toolkit/Guard.h"

#include <exception>

#include "common/ErrorText.h"
#include "toolkit/MsgBox.h"

namespace Guard {

bool run(QWidget* parent, const std::function<void()>& work) {
  try {
    work();
    return true;
  } catch (const std::exception& e) {
    MsgBox::error(ErrorText::of(e), QStringLiteral("错误"), parent);
  } catch (...) {
    MsgBox::error(QStringLiteral("未知错误"), QStringLiteral("错误"), parent);
  }
  return false;
}

}  // namespace Guard
