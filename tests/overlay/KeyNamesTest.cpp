// The console's key table and shift table.
#include "overlay/KeyNames.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyNames, EachRunOfKeysTypesItsCharacters) {
  const auto names = overlay::BuildKeyNames();
  struct Case {
    int code;
    char typed;
  };
  for (const Case& c :
       {Case{2, '1'},   Case{10, '9'},  Case{11, '0'}, Case{12, '-'}, Case{13, '='}, Case{16, 'q'},
        Case{25, 'p'},  Case{26, '['},  Case{27, ']'}, Case{30, 'a'}, Case{38, 'l'}, Case{39, ';'},
        Case{40, '\''}, Case{43, '\\'}, Case{44, 'z'}, Case{50, 'm'}, Case{51, ','}, Case{52, '.'},
        Case{53, '/'},  Case{55, '*'},  Case{57, ' '}, Case{71, '7'}, Case{74, '-'}, Case{75, '4'},
        Case{78, '+'},  Case{79, '1'},  Case{82, '0'}, Case{83, '.'}, Case{181, '/'}}) {
    EXPECT_EQ(names[c.code], c.typed) << "code " << c.code;
  }
  // Keys between and around the runs type nothing: Escape, Backspace, Tab, Enter, Ctrl, the grave
  // accent that opens the console, Shift, Alt, Caps Lock, the keypad's Enter, arrows.
  for (int code :
       {0, 1, 14, 15, 28, 29, 41, 42, 54, 56, 58, 59, 70, 84, 156, 180, 182, 200, 203, 255}) {
    EXPECT_EQ(names[code], '\0') << "code " << code;
  }
}

TEST(KeyNames, ShiftGivesTheSymbolsCapitalsAndLeavesTheRest) {
  const std::string plain = "1234567890-=[];,./\\'abcxyz *+`\x80\xE9";
  const std::string shifted = "!@#$%^&*()_+{}:<>?|\"ABCXYZ *+`\x80\xE9";
  ASSERT_EQ(plain.size(), shifted.size());
  for (size_t i = 0; i < plain.size(); ++i)
    EXPECT_EQ(overlay::ShiftKey(plain[i]), shifted[i]) << "'" << plain[i] << "'";
  // Capitals and shifted symbols stay what they are.
  EXPECT_EQ(overlay::ShiftKey('A'), 'A');
  EXPECT_EQ(overlay::ShiftKey('!'), '!');
  EXPECT_EQ(overlay::ShiftKey('\0'), '\0');
}

}  // namespace
