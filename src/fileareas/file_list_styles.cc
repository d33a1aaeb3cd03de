/*
 * Holds the bulletin layouts as data and hands one out by its number; nothing here draws them. A
 * style has a plain and a colour form, each with header lines, one row line and footer lines. In
 * the templates backticks enclose bytes in hex with × for a repeat, quotes enclose literal text,
 * and braces enclose a field with its width. The code that expands the lines has to know the field
 * names used here, such as area, desc and totalBytes. FindFileListStyle is the one way in, and the
 * table's order is what gives a style its number.
 */
#include "fileareas/file_list_styles.h"

#include <array>

namespace vantrel {

namespace {

// clang-format off
// Style 4's plain header and footer are style 1's; they are written once, so
// the two can never drift apart.
const TemplateLines kStyle1PlainHeader = {
    R"~(`0C`)~",
    R"~(`D6 C4×77 B7`)~",
    R"~(`BA` {C77: name} `BA`)~",
    R"~(`BA` {C77: version} `BA`)~",
    R"~(`C7 C4×7 D2 C4×44 D2 C4×7 D2 C4×16 B6`)~",
    R"~(`BA` " Area  " `BA` " File Area Description - Security Level " {L4: level} `BA` " Files " `BA` " Total Bytes    " `BA`)~",
    R"~(`D3 C4×7 D0 C4×44 D0 C4×7 D0 C4×16 BD`)~",
};
// The three lines must stay equally wide: the rules are 1 + 77 + 1 = 79 columns, and the totals
// line is 1 + 59 + 17 + 1 + 1 = 79. The label and the file count share the 59. Style 1's colour
// footer repeats these widths in its own lines, so a new width has to be entered there too. Where
// a colour change stands inside the braces, the width allows for its bytes: style 2 has R31 plain
// but R36 in colour, for the five bytes of ESC[37m. This object stays above the table, whose
// initialiser uses it.
const TemplateLines kStyle1PlainFooter = {
    R"~(`D6 C4×77 B7`)~",
    R"~(`BA` {R59: "Totals: " totalFiles} {R17: totalBytes} " " `BA`)~",
    R"~(`D3 C4×77 BD`)~",
};

// The one index of the styles.
const std::array<FileListStyle, kFileListStyleCount> kFileListStyles = {{
  // Style 1.  A double-line box with the board name, the version title
  // and the column titles with the level; the rows stand below it without
  // edges and the footer is a second box with the totals.
  {
      .plain =
          {
              .header = kStyle1PlainHeader,
              .row = {
                  R"~("  " {R3: area} "     " {L46: desc} {R4: files} "  " {R15: bytes})~",
              },
              .footer = kStyle1PlainFooter,
          },
      .colour =
          {
              .header = {
                  R"~(`0C`)~",
                  R"~(`ESC[1;37m D6 C4×77 B7`)~",
                  R"~(`BA` {C77: name} `BA`)~",
                  R"~(`BA ESC[0;35m` {C77: version} `ESC[1;37m BA`)~",
                  R"~(`C7 C4×7 D2 C4×44 D2 C4×7 D2 C4×16 B6`)~",
                  R"~(`BA` " Area  " `BA` " File Area Description - Security Level " {L4: level} `BA` " Files " `BA` " Total Bytes    " `BA`)~",
                  R"~(`D3 C4×7 D0 C4×44 D0 C4×7 D0 C4×16 BD`)~",
              },
              .row = {
                  R"~("  " `ESC[1;37m` {R3: area} "     " `ESC[1;33m` {L46: desc} `ESC[1;37m` {R4: files} "  " {R15: bytes})~",
              },
              .footer = {
                  R"~(`ESC[1;37m D6 C4×77 B7`)~",
                  R"~(`ESC[1;37m BA` {R59: "Totals: " totalFiles} {R17: totalBytes} " " `ESC[1;37m BA`)~",
                  R"~(`ESC[1;37m D3 C4×77 BD`)~",
              },
          },
  },
  // Style 2.  Single-line boxes between runs of four F0 at both edges.  The
  // colour row sets no colour before its first F0 run: it keeps the
  // colour the line before it left.
  {
      .plain =
          {
              .header = {
                  R"~(`0C`)~",
                  R"~(`F0×4 DA C4×68 BF F0×4`)~",
                  R"~(`F0×4 B3` {C68: name} `B3 F0×4`)~",
                  R"~(`F0×4 B3` "     File Area Description" `20×19` "Files" `20×6` "Total Bytes " `B3 F0×4`)~",
                  R"~(`F0×4 C0 C4×68 D9 F0×4`)~",
                  R"~(`F0×78`)~",
                  R"~(`F0×4 DA C4×68 BF F0×4`)~",
              },
              .row = {
                  R"~(`F0×4 B3` {R4: area} " " {L41: desc} {R4: files} "  " {R15: bytes} " " `B3 F0×4`)~",
              },
              .footer = {
                  R"~(`F0×4 C0 C4×68 D9 F0×4`)~",
                  R"~(`F0×78`)~",
                  R"~(`F0×4 DA C4×68 BF F0×4`)~",
                  R"~(`F0×4 B3` "  " {version} {R31: "Totals: " totalFiles} {R17: totalBytes} " " `B3 F0×4`)~",
                  R"~(`F0×4 C0 C4×68 D9 F0×4`)~",
              },
          },
      .colour =
          {
              .header = {
                  R"~(`0C`)~",
                  R"~(`ESC[35m F0×4 ESC[34;44m DA C4×68 ESC[0;30;44m BF ESC[1;35;40m F0×4`)~",
                  R"~(`ESC[31m F0×4 ESC[34;44m B3 ESC[32m` {C68: name} `ESC[0;30;44m B3 ESC[1;31;40m F0×4`)~",
                  R"~(`F0×4 ESC[34;44m B3` "    " `ESC[36m` " File Area Description" `20×19 ESC[33m` "Files" `20×6 ESC[31m` "Total Bytes " `ESC[0;30;44m B3 ESC[1;31;40m F0×4`)~",
                  R"~(`ESC[0;32m F0×4 ESC[1;34;44m C0 ESC[0;30;44m C4×68 D9 ESC[32;40m F0×4`)~",
                  R"~(`ESC[1;30m F0×78`)~",
                  R"~(`ESC[0;31m F0×4 ESC[1;34;44m DA C4×68 ESC[0;30;44m BF ESC[31;40m F0×4`)~",
              },
              .row = {
                  R"~(`F0×4 ESC[1;34;44m B3 ESC[37m` {R4: area} " " `ESC[36m` {L41: desc} `ESC[33m` {R4: files} "  " `ESC[31m` {R15: bytes} " " `ESC[0;30;44m B3 ESC[36;40m F0×4`)~",
              },
              .footer = {
                  R"~(`ESC[31m F0×4 ESC[1;34;44m C0 ESC[0;30;44m C4×68 D9 ESC[31;40m F0×4`)~",
                  R"~(`ESC[1;30m F0×78`)~",
                  R"~(`ESC[0;32m F0×4 ESC[1;34;44m DA C4×68 ESC[0;30;44m BF ESC[32;40m F0×4`)~",
                  R"~(`ESC[1;31m F0×4 ESC[34;44m B3` "  " `ESC[0;33;44m` {version} `ESC[1m` {R36: "Totals: " `ESC[37m` totalFiles} {R17: totalBytes} `ESC[0;30;44m` " " `B3 ESC[1;31;40m F0×4`)~",
                  R"~(`ESC[35m F0×4 ESC[34;44m C0 ESC[0;30;44m C4×68 D9 ESC[1;35;40m F0×4`)~",
              },
          },
  },
  // Style 3.  The layout of style 2 drawn with "=" and blanks.
  {
      .plain =
          {
              .header = {
                  R"~(`0C`)~",
                  R"~("====" `20×70` "====")~",
                  R"~("==== " {C68: name} " ====")~",
                  R"~("====" `20×6` "File Area Description" `20×19` "Files" `20×6` "Total Bytes  ====")~",
                  R"~("====" `20×70` "====")~",
                  R"~(`3D×78`)~",
                  R"~("====" `20×70` "====")~",
              },
              .row = {
                  R"~("==== " {R4: area} " " {L41: desc} {R4: files} "  " {R15: bytes} "  ====")~",
              },
              .footer = {
                  R"~("====" `20×70` "====")~",
                  R"~(`3D×78`)~",
                  R"~("====" `20×70` "====")~",
                  R"~("====   " {version} {R31: "Totals: " totalFiles} {R17: totalBytes} "  ====")~",
                  R"~("====" `20×70` "====")~",
              },
          },
      .colour =
          {
              .header = {
                  R"~(`0C`)~",
                  R"~(`ESC[35m` "====" `ESC[34;44m 20×69 ESC[0;30;44m` " " `ESC[1;35;40m` "====")~",
                  R"~(`ESC[31m` "====" `ESC[34;44m` " " `ESC[32m` {C68: name} `ESC[0;30;44m` " " `ESC[1;31;40m` "====")~",
                  R"~("====" `ESC[34;44m` "     " `ESC[36m` " File Area Description" `20×19 ESC[33m` "Files" `20×6 ESC[31m` "Total Bytes " `ESC[0;30;44m` " " `ESC[1;31;40m` "====")~",
                  R"~(`ESC[0;32m` "====" `ESC[1;34;44m` " " `ESC[0;30;44m 20×69 ESC[32;40m` "====")~",
                  R"~(`ESC[1;30m 3D×78`)~",
                  R"~(`ESC[0;31m` "====" `ESC[1;34;44m 20×69 ESC[0;30;44m` " " `ESC[31;40m` "====")~",
              },
              .row = {
                  R"~("====" `ESC[1;34;44m` " " `ESC[37m` {R4: area} " " `ESC[36m` {L41: desc} `ESC[33m` {R4: files} "  " `ESC[31m` {R15: bytes} " " `ESC[0;30;44m` " " `ESC[36;40m` "====")~",
              },
              .footer = {
                  R"~(`ESC[31m` "====" `ESC[1;34;44m` " " `ESC[0;30;44m 20×69 ESC[31;40m` "====")~",
                  R"~(`ESC[1;30m 3D×78`)~",
                  R"~(`ESC[0;32m` "====" `ESC[1;34;44m 20×69 ESC[0;30;44m` " " `ESC[32;40m` "====")~",
                  R"~(`ESC[1;31m` "====" `ESC[34;44m` "   " `ESC[0;33;44m` {version} `ESC[1m` {R36: "Totals: " `ESC[37m` totalFiles} {R17: totalBytes} `ESC[0;30;44m` "  " `ESC[1;31;40m` "====")~",
                  R"~(`ESC[35m` "====" `ESC[34;44m` " " `ESC[0;30;44m 20×69 ESC[1;35;40m` "====")~",
              },
          },
  },
  // Style 4.  The plain file is style 1's box with a wider area column; the
  // colour file is a half-block frame on white whose footer resets the
  // colours and moves the cursor back to the left edge.
  {
      .plain =
          {
              .header = kStyle1PlainHeader,
              .row = {
                  R"~("  " {R4: area} "     " {L45: desc} {R4: files} "  " {R15: bytes})~",
              },
              .footer = kStyle1PlainFooter,
          },
      .colour =
          {
              .header = {
                  R"~(`0C`)~",
                  R"~(`ESC[47m` " " `ESC[0;1;30;47m DC×74` " " `ESC[40m`)~",
                  R"~(`ESC[0m DB ESC[1;30;47m DD ESC[34;40m` {C72: name} `ESC[30;47m DE` " " `ESC[40m`)~",
                  R"~(`ESC[0;47m DE ESC[1;30m DD ESC[34;40m` "     " `ESC[36m` "File Area Description - Security Level " {L4: level} "  " `ESC[33m` "Files     " `ESC[31m` "Total Bytes " `ESC[30;47m DE` " " `ESC[40m`)~",
                  R"~(`ESC[47m` " " `DC×74` " " `ESC[40m`)~",
              },
              .row = {
                  R"~(`ESC[47m` " " `DD ESC[37;40m` {R4: area} " " `ESC[36m` {L45: desc} `ESC[33m` {R4: files} "  " `ESC[31m` {R15: bytes} " " `ESC[30;47m DE` " " `ESC[40m`)~",
              },
              .footer = {
                  R"~(`ESC[0;47m DD ESC[1;30m DC×74 ESC[0;47m DD ESC[40m`)~",
                  R"~(`ESC[47m DD ESC[1;30m DD ESC[1;43;40m` " " {version} `ESC[36m` {R41: "Totals: " `ESC[37m` totalFiles} {R17: totalBytes} " " `ESC[30;47m DE` " " `ESC[40m`)~",
                  R"~(`ESC[1;30;47m DC×76 ESC[40m`)~",
                  R"~(`ESC[0m ESC[255D`)~",
              },
          },
  },
  // Style 5.  Shaded edges with double rules and single-line boxes.
  {
      .plain =
          {
              .header = {
                  R"~(`0C`)~",
                  R"~(`B0 B1 B2 DB×2 B2 B1 B0 CD DA C4×58 BF CD B0 B1 B2 DB×2 B2 B1 B0`)~",
                  R"~(`B0 B1 B2 DB×2 B2 B1 B0 CD B3` " " {C56: name} " " `B3 CD B0 B1 B2 DB×2 B2 B1 B0`)~",
                  R"~(`B0 B1 B2 DB×2 B2 B1 B0 CD B3` " #   File area Description" `20×13` "Files  Total Bytes " `B3 CD B0 B1 B2 DB×2 B2 B1 B0`)~",
                  R"~(`B0 B1 B2 DB×2 B2 B1 B0 CD C0 C4×58 D9 CD B0 B1 B2 DB×2 B2 B1 B0`)~",
                  R"~(`B0 B1 B2 DB×2 B2 B1 B0 CD×62 B0 B1 B2 DB×2 B2 B1 B0`)~",
                  R"~(`B0 B1 B2 DB×2 B2 DA C4×64 BF B2 DB×2 B2 B1 B0`)~",
              },
              .row = {
                  R"~(`B0 B1 B2 DB×2 B2 B3` {R4: area} " " {L40: desc} {R4: files} {R14: bytes} " " `B3 B2 DB×2 B2 B1 B0`)~",
              },
              .footer = {
                  R"~(`B0 B1 B2 DB×2 B2 C0 C4×64 D9 B2 DB×2 B2 B1 B0`)~",
                  R"~(`B0 B1 B2 DB×2 B2 B1 B0 CD×62 B0 B1 B2 DB×2 B2 B1 B0`)~",
                  R"~(`B0 B1 B2 DB×2 B2 B1 B0 CD DA C4×58 BF CD B0 B1 B2 DB×2 B2 B1 B0`)~",
                  R"~(`B0 B1 B2 DB×2 B2 B1 B0 CD B3` {version} {R24: "Totals: " totalFiles} {R17: totalBytes} `B3 CD B0 B1 B2 DB×2 B2 B1 B0`)~",
                  R"~(`B0 B1 B2 DB×2 B2 B1 B0 CD C0 C4×58 D9 CD B0 B1 B2 DB×2 B2 B1 B0`)~",
              },
          },
      .colour =
          {
              .header = {
                  R"~(`0C`)~",
                  R"~(`CD ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 B0 ESC[0;0;0m CD ESC[0;0;1m CD ESC[0;1;34;44m DA C4×55 ESC[0;0;30;44m BF ESC[0;0;1m CD×2 ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 B0 ESC[0;0;0m CD ESC[0;0;1m`)~",
                  R"~(`CD ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 B0 ESC[0;0;0m CD ESC[0;0;1m CD ESC[0;1;34;44m B3 ESC[0;1;37;44m` " " {C53: name} " " `ESC[0;0;30;44m B3 ESC[0;0;0m CD ESC[0;0;1m CD ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 B0 ESC[0;0;0m CD ESC[0;0;1m`)~",
                  R"~(`CD ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 B0 ESC[0;0;0m CD ESC[0;0;1m CD ESC[0;1;34;44m B3 ESC[0;1;37;44m` "#   " `ESC[0;1;36;44m` "File area Description" `20×13 ESC[0;1;33;44m` "Files " `ESC[0;1;31;44m` "Total Bytes" `ESC[0;0;30;44m B3 ESC[0;0;0m CD ESC[0;0;1m CD ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 B0 ESC[0;0;0m CD ESC[0;0;1m`)~",
                  R"~(`CD ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 B0 ESC[0;0;0m CD ESC[0;0;1m CD ESC[0;1;34;44m C0 ESC[0;0;30;44m C4×55 D9 ESC[0;0;0m CD ESC[0;0;1m CD ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 B0 ESC[0;0;0m CD ESC[0;0;1m`)~",
                  R"~(`CD ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 B0 ESC[0;0;0m CD ESC[0;0;1m CD ESC[0;0;1m CD ESC[0;0;0m CD×56 ESC[0;0;0m CD ESC[0;0;1m CD ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 B0 ESC[0;0;0m CD ESC[0;0;1m`)~",
                  R"~(`CD ESC[0;1;31m B0 B1 B2 DB×2 B2 ESC[0;1;34;44m DA C4×63 ESC[0;0;30;44m BF ESC[0;0;1m ESC[0;1;31m B2 DB×2 B2 B1 B0 ESC[0;0;0m CD`)~",
              },
              .row = {
                  R"~(`CD ESC[0;1;31m B0 B1 B2 DB×2 B2 ESC[0;1;34;44m B3 ESC[0;1;37;44m` {R4: area} " " `ESC[0;1;36;44m` {L40: desc} `ESC[0;1;33;44m` {R4: files} `ESC[0;1;31;44m` {R14: bytes} `ESC[0;0;30;44m B3 ESC[0;0;1m ESC[0;0;31m B2 ESC[0;1;31m DB×2 B2 B1 B0 ESC[0;0;0m CD`)~",
              },
              .footer = {
                  R"~(`CD ESC[0;1;31m B0 B1 B2 DB×2 B2 ESC[0;1;34;44m C0 ESC[0;0;30;44m C4×63 D9 ESC[0;0;1m ESC[0;0;31m B2 ESC[0;1;31m DB×2 B2 B1 B0 ESC[0;0;0m CD`)~",
                  R"~(`CD ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 B0 ESC[0;0;0m CD ESC[0;0;1m ESC[0;0;0m CD×60 ESC[0;0;31m B0 B1 B2 ESC[0;1;31m DB×2 B2 B1 B0 ESC[0;0;0m CD ESC[0;0;1m`)~",
                  R"~(`CD ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 B0 ESC[0;0;0m CD ESC[0;0;1m CD ESC[0;1;34;44m DA C4×55 ESC[0;0;30;44m BF ESC[0;0;1m CD×2 ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 B0 ESC[0;0;0m CD ESC[0;0;1m`)~",
                  R"~(`CD ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 B0 ESC[0;0;0m CD ESC[0;0;1m CD ESC[0;1;34;44m B3 ESC[0;0;30;44m` " " {version} `ESC[36m` {R24: "Totals: " `ESC[37m` totalFiles} {R17: totalBytes} " " `ESC[0;0;30;44m B3 ESC[0;0;0m CD ESC[0;0;1m CD ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 B0 ESC[0;m CD ESC[0;0;1m`)~",
                  R"~(`CD ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 B0 ESC[0;0;0m CD ESC[0;0;1m CD ESC[0;1;34;44m C0 ESC[0;0;30;44m C4×55 D9 ESC[0;0;0m CD ESC[0;0;1m CD ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 B0 ESC[0;0;0m CD ESC[0;0;1m`)~",
              },
          },
  },
  // Style 6.  Dark shaded edges around a lattice of cross characters.
  {
      .plain =
          {
              .header = {
                  R"~(`0C`)~",
                  R"~(`B2 DB×4 B1 DA C2×3 DA C4×55 BF C2×4 BF B2 DB×4 B1`)~",
                  R"~(`B2 DB×4 B1 C3 C5×3 B3` " " {C53: name} " " `B3 C5×4 B4 B2 DB×4 B1`)~",
                  R"~(`B2 DB×4 B1 C3 C5×3 B3` "#   File area Description" `20×12` "Files  Total Bytes" `B3 C5×4 B4 B2 DB×4 B1`)~",
                  R"~(`B2 DB×4 B1 C3 C5×3 C0 C4×55 D9 C5×4 B4 B2 DB×4 B1`)~",
                  R"~(`B2 DB×4 B1 C3 C5×64 B4 B2 DB×4 B1`)~",
                  R"~(`B2 DB×4 B1 DA C4×64 BF B2 DB×4 B1`)~",
              },
              .row = {
                  R"~(`B2 DB×4 B1 B3` {R4: area} " " {L40: desc} {R4: files} {R14: bytes} " " `B3 B2 DB×4 B1`)~",
              },
              .footer = {
                  R"~(`B2 DB×4 B1 C0 C4×64 D9 B2 DB×4 B1`)~",
                  R"~(`B2 DB×4 B1 C3 C5×64 B4 B2 DB×4 B1`)~",
                  R"~(`B2 DB×4 B1 C3 C5×3 DA C4×55 BF C5×4 B4 B2 DB×4 B1`)~",
                  R"~(`B2 DB×4 B1 C3 C5×3 B3` {version} {R21: "Totals: " totalFiles} {R17: totalBytes} `B3 C5×4 B4 B2 DB×4 B1`)~",
                  R"~(`B2 DB×4 B1 C0 C1×3 C0 C4×55 D9 C1×4 D9 B2 DB×4 B1`)~",
              },
          },
      .colour =
          {
              .header = {
                  R"~(`0C`)~",
                  R"~(`ESC[0;1;47m DB DF×77 ESC[0;1;30;47m DB ESC[0;0;1m`)~",
                  R"~(`ESC[0;1;47m DB` " " `ESC[0;0;30;47m` {C75: name} " " `ESC[0;1;30;47m DB ESC[0;0;1m`)~",
                  R"~(`ESC[0;1;47m DB 20×16 ESC[0;1;36;47m` "File area Description" `20×13 ESC[0;1;33;47m` " Files  " `ESC[0;1;31;47m` " Total Bytes" `20×7 ESC[0;1;30;47m DB ESC[0;0;1m`)~",
                  R"~(`ESC[0;1;47m DB` "    " `ESC[0;1;30;47m DC×69` "    " `ESC[0;1;30;47m DB ESC[0;0;1m`)~",
                  R"~(`ESC[0;0;1m DB ESC[0;0;0m DB×4 ESC[0;1;30m DB ESC[0;1;34m C5 ESC[0;0;1m ESC[0;1;34m C5×65 ESC[0;0;1m ESC[0;1;34m C5 ESC[0;0;1m DB ESC[0;0;0m DB×4 ESC[0;1;30m DB ESC[0;0;1m`)~",
                  R"~(`ESC[0;0;1m DB ESC[0;0;0m DB×4 ESC[0;1;30m DB ESC[0;1;34m C5 ESC[0;0;1m ESC[0;1;47m DA C4×63 ESC[0;0;30;47m BF ESC[0;1;34m C5 ESC[0;0;1m DB ESC[0;0;0m DB×4 ESC[0;1;30m DB ESC[0;0;1m`)~",
              },
              .row = {
                  R"~(`ESC[0;0;1m DB ESC[0;0;0m DB×4 ESC[0;1;30m DB ESC[0;1;34m C5 ESC[0;1;47m B3 ESC[0;1;37;47m` {R4: area} " " `ESC[0;1;36;47m` {L40: desc} `ESC[0;1;33;47m` {R4: files} `ESC[0;1;31;47m` {R14: bytes} `ESC[0;0;30;47m B3 ESC[0;0;34m C5 ESC[0;0;1m DB ESC[0;0;0m DB×4 ESC[0;1;30m DB ESC[0;0;1m`)~",
              },
              .footer = {
                  R"~(`ESC[0;0;1m DB ESC[0;0;0m DB×4 ESC[0;1;30m DB ESC[0;1;34m C5 ESC[0;0;1m ESC[0;1;47m C0 ESC[0;0;30;47m C4×63 D9 ESC[0;0;1m ESC[0;0;34m C5 ESC[0;0;1m DB ESC[0;0;0m DB×4 ESC[0;1;30m DB ESC[0;0;1m`)~",
                  R"~(`ESC[0;1;47m DB` "    " `ESC[0;1;30;47m DB ESC[0;1;34m C5×3 ESC[0;0;34m C5×63 ESC[0;0;1m ESC[0;0;1m ESC[0;0;34m C5 ESC[0;0;1m DB ESC[0;0;0m DB×4 ESC[0;1;30m DB ESC[0;0;1m`)~",
                  R"~(`ESC[0;1;47m DB` "    " `ESC[0;1;47m DF×20 ESC[0;1;30;47m DB ESC[0;1;34m C5×2 ESC[0;1;47m DB DF×45 ESC[0;1;30;47m` "    " `DB ESC[0;0;1m`)~",
                  R"~(`ESC[0;1;47m DB` "     " `ESC[0;0;30;47m` {version} "  " `ESC[0;1;30;47m DB ESC[0;1;34m C1×2 ESC[0;1;47m DB 20×6 ESC[0;1;47m` {R33: "Totals: " `ESC[0;1;33;47m` totalFiles} `ESC[0;1;31;47m` {R17: totalBytes} "     " `ESC[0;1;30;47m DB ESC[0;0;1m`)~",
                  R"~(`ESC[0;1;47m DB ESC[0;1;30;47m DC×24 DB ESC[0;0;1m` "  " `ESC[0;1;47m DB ESC[0;1;30;47m DC×49 DB ESC[0;0;1m`)~",
              },
          },
  },
  // Style 7.  Shaded edges with a band of eight shaded blocks under the title
  // box.  Its colour footer ends with a reset line of its own.
  {
      .plain =
          {
              .header = {
                  R"~(`0C`)~",
                  R"~(`B0 B1 B2 DB×2 B2 DA C4×64 BF B2 DB×2 B2 B1 B0`)~",
                  R"~(`B0 B1 B2 DB×2 B2 B3` {C64: name} `B3 B2 DB×2 B2 B1 B0`)~",
                  R"~(`B0 B1 B2 DB×2 B2 B3 20×9` "File area Description" `20×13` "Files    Total Bytes " `B3 B2 DB×2 B2 B1 B0`)~",
                  R"~(`B0 B1 B2 DB×2 B2 C0 C4×64 D9 B2 DB×2 B2 B1 B0`)~",
                  R"~(`B0 B1 B2 DB×2 B2 B1 B0` "  " `B0 B1 B2 DB×2 B2 B1 B0` "  " `B0 B1 B2 DB×2 B2 B1 B0` "  " `B0 B1 B2 DB×2 B2 B1 B0` "  " `B0 B1 B2 DB×2 B2 B1 B0` "  " `B0 B1 B2 DB×2 B2 B1 B0` "  " `B0 B1 B2 DB×2 B2 B1 B0` "  " `B0 B1 B2 DB×2 B2 B1 B0`)~",
                  R"~(`B0 B1 B2 DB×2 B2 DA C4×64 BF B2 DB×2 B2 B1 B0`)~",
              },
              .row = {
                  R"~(`B0 B1 B2 DB×2 B2 B3` {R4: area} " " {L40: desc} {R4: files} {R14: bytes} " " `B3 B2 DB×2 B2 B1 B0`)~",
              },
              .footer = {
                  R"~(`B0 B1 B2 DB×2 B2 C0 C4×64 D9 B2 DB×2 B2 B1 B0`)~",
                  R"~(`B0 B1 B2 DB×2 B2 B1 B0` "  " `B0 B1 B2 DB×2 B2 B1 B0` "  " `B0 B1 B2 DB×2 B2 B1 B0` "  " `B0 B1 B2 DB×2 B2 B1 B0` "  " `B0 B1 B2 DB×2 B2 B1 B0` "  " `B0 B1 B2 DB×2 B2 B1 B0` "  " `B0 B1 B2 DB×2 B2 B1 B0` "  " `B0 B1 B2 DB×2 B2 B1 B0`)~",
                  R"~(`B0 B1 B2 DB×2 B2 DA C4×17 BF B2 B1 B0` "  " `DA C4×40 BF B2 DB×2 B2 B1 B0`)~",
                  R"~(`B0 B1 B2 DB×2 B2 B3` {version} `B3 B2 B1 B0` "  " `B3` {R23: "Totals: " totalFiles} {R17: totalBytes} `B3 B2 DB×2 B2 B1 B0`)~",
                  R"~(`B0 B1 B2 DB×2 B2 C0 C4×17 D9 B2 B1 B0` "  " `C0 C4×40 D9 B2 DB×2 B2 B1 B0`)~",
              },
          },
      .colour =
          {
              .header = {
                  R"~(`0C`)~",
                  R"~(`ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 ESC[0;1;34;44m DA C4×62 ESC[0;0;30;44m BF ESC[0;1;32m B1 B2 DB×2 B2 B1 B0`)~",
                  R"~(`ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 ESC[0;1;34;44m B3 ESC[0;1;36;44m` {C62: name} `ESC[0;0;30;44m B3 ESC[0;0;32m B1 B2 ESC[0;1;32m DB×2 B2 B1 B0 ESC[0;0;1m`)~",
                  R"~(`ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 ESC[0;1;34;44m B3` "   " `ESC[0;1;36;44m` "    File area Description" `20×13 ESC[0;1;33;44m` "  Files " `ESC[0;1;31;44m` " Total Bytes " `ESC[0;0;30;44m B3 ESC[0;0;32m B1 B2 ESC[0;1;32m DB×2 B2 B1 B0 ESC[0;0;1m`)~",
                  R"~(`ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 ESC[0;1;34;44m C0 ESC[0;0;30;44m C4×62 D9 ESC[0;0;32m B1 B2 ESC[0;1;32m DB×2 B2 B1 B0 ESC[0;0;1m`)~",
                  R"~(`ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 B0` "  " `ESC[0;0;36m B0 B1 B2 DB×2 B2 B1 B0` "  " `ESC[0;0;32m B0 B1 B2 DB×2 B2 B1 B0` "  " `ESC[0;0;35m B0 B1 B2 DB×2 B2 B1 B0` "  " `ESC[0;0;0m B0 B1 B2 DB×2 B2 B1 B0` "  " `ESC[0;0;31m B0 B1 B2 DB×2 B2 B1 B0` "  " `ESC[0;0;36m B0 B1 B2 DB×2 B2 B1 B0` "  " `ESC[0;0;32m B0 B1 B2 ESC[0;1;32m DB×2 B2 B1 B0 ESC[0;0;1m`)~",
                  R"~(`ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 ESC[0;1;34;44m DA C4×62 ESC[0;0;30;44m BF ESC[0;1;32m B1 B2 DB×2 B2 B1 B0 ESC[0;0;1m`)~",
              },
              .row = {
                  R"~(`ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 ESC[0;1;34;44m B3 ESC[0;1;37;44m` {R4: area} " " `ESC[0;1;36;44m` {L40: desc} `ESC[0;1;33;44m` {R4: files} `ESC[0;1;31;44m` {R13: bytes} `ESC[0;0;30;44m B3 ESC[0;0;1m ESC[0;0;32m B1 B2 ESC[0;1;32m DB×2 B2 B1 B0 ESC[0;0;0m`)~",
              },
              .footer = {
                  R"~(`ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 ESC[0;1;34;44m C0 ESC[0;0;30;44m C4×62 D9 ESC[0;0;1m ESC[0;0;32m B1 B2 ESC[0;1;32m DB×2 B2 B1 B0 ESC[0;0;0m`)~",
                  R"~(`ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 B0` "  " `ESC[0;0;36m B0 B1 B2 DB×2 B2 B1 B0` "  " `ESC[0;0;32m B0 B1 B2 DB×2 B2 B1 B0` "  " `ESC[0;0;35m B0 B1 B2 DB×2 B2 B1 B0` "  " `ESC[0;0;0m B0 B1 B2 DB×2 B2 B1 B0` "  " `ESC[0;0;31m B0 B1 B2 DB×2 B2 B1 B0` "  " `ESC[0;0;36m B0 B1 B2 DB×2 B2 B1 B0` "  " `ESC[0;0;32m B0 B1 B2 ESC[0;1;32m DB×2 B2 B1 B0 ESC[0;0;1m`)~",
                  R"~(`ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 ESC[0;1;34;44m DA C4×17 ESC[0;0;30;44m BF ESC[0;1;32m B1 B0` "  " `ESC[0;1;35m B0 B1 ESC[0;1;34;44m DA C4×37 ESC[0;0;30;44m BF ESC[0;1;32m B1 B2 DB×2 B2 B1 B0 ESC[0;0;1m`)~",
                  R"~(`ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 ESC[0;1;34;44m B3 ESC[0;0;30;44m` {version} `ESC[0;0;30;44m B3 ESC[0;0;32m B1 ESC[0;1;32m B0` "  " `ESC[0;1;35m B0 B1 ESC[0;1;34;44m B3` " " `ESC[0;1;44m` {R31: "Totals: " `ESC[0;1;33;44m` totalFiles} `ESC[0;1;31;44m` {R17: totalBytes} `ESC[0;0;30;44m B3 ESC[0;0;32m B1 B2 ESC[0;1;32m DB×2 B2 B1 B0 ESC[0;0;1m`)~",
                  R"~(`ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 ESC[0;1;34;44m C0 ESC[0;0;30;44m C4×17 D9 ESC[0;0;32m B1 ESC[0;1;32m B0` "  " `ESC[0;1;35m B0 B1 ESC[0;1;34;44m C0 ESC[0;0;30;44m C4×37 D9 ESC[0;0;32m B1 B2 ESC[0;1;32m DB×2 B2 B1 B0 ESC[0;0;1m`)~",
                  R"~(`ESC[0m` " ")~",
              },
          },
  },
}};
// clang-format on

}  // namespace

// Gives a pointer into the constant table, not a copy, so the caller must not delete it and may
// keep it while the program runs. A number without a style gives null, which the caller has to
// test before it reads a form from the result. The lookup changes nothing and picks no form:
// whoever calls it chooses between plain and colour. It should not be called while another source
// file's globals are being initialised, since the table may not be built by then.
const FileListStyle* FindFileListStyle(int style) {
  // Both ends are tested before the index is formed, because operator[] of std::array checks
  // nothing itself. Without the lower test, style 0 would become -1 and, cast to size_t, a huge
  // index. The upper test lets the count itself through, since the last style bears that number:
  // with the seven styles written above, 7 is found and 8 gives null. The count is also the
  // array's size, so the test cannot let through an index beyond its end.
  if (style < 1 || style > kFileListStyleCount) return nullptr;
  // Styles count from 1 and the array from 0: style 4 reads element 3, the one whose plain form
  // borrows style 1's box. An entry put in the middle of the table would therefore renumber every
  // style after it, and a setting that names one of those would get another layout; a new style
  // belongs at the end, with the count raised to match. Raising the count alone still compiles, as
  // the array fills the missing element with an empty value, and this line would then return that
  // element instead of null. The subtraction cannot go negative after the test above.
  return &kFileListStyles[static_cast<size_t>(style - 1)];
}

}  // namespace vantrel
