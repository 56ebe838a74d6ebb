#pragma once
#include <QString>
#include <exception>

// What a refusal means for the clerk, in Chinese. The store, Qt and the C++
// library speak English; their texts never reach a message box as they are.
namespace ErrorText {

// A message of the store (SQLite's own words) said in Chinese. A text that is
// already Chinese is returned unchanged.
QString ofStore(const QString& storeMessage);

// A failure of the operating system (an errno value) said in Chinese.
QString ofSystem(int errnoValue);

// Any error caught by a window: store refusals, conversions, the library's
// own failures such as running out of memory.
QString of(const std::exception& e);

}  // namespace ErrorText
