#pragma once

#include <numerion/hq.h>

#include <string>
#include <string_view>

namespace mech {

/// A text file being written, whole or not at all. Any failure raises MC_GenericError with the file's name.
class OutputFile {
 public:
  explicit OutputFile(std::string path);

  OutputFile& operator<<(std::string_view text);
  /// Only this puts the file in place; the destructor leaves an existing one as it was, without a word.
  void close();

 private:
  void check(bool succeeded) const;

  std::string fPath;
  HqFileWriter fFile;
};

}  // namespace mech
