/*
 * Holds the screen layouts of the message-area bulletins as data and picks one set by style
 * number. FindMessageListStyle returns an entry of one array; the bulletin code then renders its
 * header, row and footer lines at different moments, filling the fields in braces with values. Row
 * lines use only area, desc, type and count, and must stay that way: AppendMessageRow keys its
 * reuse of a rendered row on style, area and count, so a row naming the level would carry one
 * list's level into the next. Field widths are matched to the frame drawn around them.
 */
#include "msglists/message_list_styles.h"

#include <array>

namespace vantrel {

namespace {

// Every line below is written in the bulletin line notation of
// support/line_template.h, token for token as the board's bulletins are
// laid out.  Screen widths: header and footer lines 79 (style 1 and style 4
// plain), 78 (styles 2, 3, 7), style 4 colour 76, style 5 plain 78 and
// colour 79, style 6 plain 78 and colour 79; rows 76 (styles 1 and 4),
// 78 (styles 2, 3, 7 and the plain files of 5 and 6), 79 (the colour files
// of 5 and 6).

// clang-format off
// Style 1: a double-line box with a title row for the board name and one
// for the version title; the rows stand below it without edges and the
// footer is a second box with the total.
const MessageListLines kStyle1Plain = {
    // header
    {
        R"~(`0C`)~",
        R"~(`D6 C4×77 B7`)~",
        R"~(`BA` {C77: name} `BA`)~",
        R"~(`BA` {C77: version} `BA`)~",
        R"~(`C7 C4×7 D2 C4×44 D2 C4×7 D2 C4×16 B6`)~",
        R"~(`BA` " Area  " `BA` " Message Area Description - Security " {R4: level} "   " `BA` " Type  " `BA` " Total Messages " `BA`)~",
        R"~(`D3 C4×7 D0 C4×44 D0 C4×7 D0 C4×16 BD`)~",
    },
    // row
    {
        R"~(" " {R4: area} "     " {L44: desc} {L8: type} {R14: count})~",
    },
    // footer
    {
        R"~(`D6 C4×77 B7`)~",
        R"~(`BA` {R75: "Total Messages: " total} "  " `BA`)~",
        R"~(`D3 C4×77 BD`)~",
    },
};

// Escape sequences take no screen cells, so the lines keep the plain widths although they hold
// more bytes. Colours last from one line to the next: the white of the box top also paints the
// name row, and the version row must return to white after its magenta text for its closing edge.
// A row leaves yellow behind, which type and count share with the description, so each row and the
// first footer line set white again. For area 12 the row is one blank, "  12", five blanks, then
// the description at column 11, right under its caption.
const MessageListLines kStyle1Colour = {
    // header
    {
        R"~(`0C`)~",
        R"~(`ESC[1;37m D6 C4×77 B7`)~",
        R"~(`BA` {C77: name} `BA`)~",
        R"~(`BA ESC[0;35m` {C77: version} `ESC[1;37m BA`)~",
        R"~(`C7 C4×7 D2 C4×44 D2 C4×7 D2 C4×16 B6`)~",
        R"~(`BA` " Area  " `BA` " Message Area Description - Security " {R4: level} "   " `BA` " Type  " `BA` " Total Messages " `BA`)~",
        R"~(`D3 C4×7 D0 C4×44 D0 C4×7 D0 C4×16 BD`)~",
    },
    // row
    {
        R"~(" " `ESC[1;37m` {R4: area} "     " `ESC[1;33m` {L44: desc} {L8: type} {R14: count})~",
    },
    // footer
    {
        R"~(`ESC[1;37m D6 C4×77 B7`)~",
        R"~(`ESC[1;37m BA ESC[1;36m` {R75: "Total Messages: " total} "  " `ESC[1;37m BA`)~",
        R"~(`ESC[1;37m D3 C4×77 BD`)~",
        R"~(`ESC[0m` " ")~",
    },
};

// Style 2: single-line boxes between runs of four F0 bytes at both edges;
// a full line of F0 separates the title box from the box of the rows.
const MessageListLines kStyle2Plain = {
    // header
    {
        R"~(`0C`)~",
        R"~(`F0×4 DA C4×68 BF F0×4`)~",
        R"~(`F0×4 B3` {C68: name} `B3 F0×4`)~",
        R"~(`F0×4 B3` "     Message Area Description - Security " {R4: level} " Type   Total Messages " `B3 F0×4`)~",
        R"~(`F0×4 C0 C4×68 D9 F0×4`)~",
        R"~(`F0×78`)~",
        R"~(`F0×4 DA C4×68 BF F0×4`)~",
    },
    // row
    {
        R"~(`F0×4 B3` {R4: area} " " {L41: desc} {L8: type} {R13: count} " " `B3 F0×4`)~",
    },
    // footer
    {
        R"~(`F0×4 C0 C4×68 D9 F0×4`)~",
        R"~(`F0×78`)~",
        R"~(`F0×4 DA C4×68 BF F0×4`)~",
        R"~(`F0×4 B3` "  " {version} {R48: "Total Messages: " total} " " `B3 F0×4`)~",
        R"~(`F0×4 C0 C4×68 D9 F0×4`)~",
    },
};

// The width of a field counts the bytes of an escape sequence inside it. ESC[37m is five bytes, so
// the total's field is 53 here against 48 in the plain footer, and both show 48 cells: with a
// total of 7 the text has 17 characters and 31 blanks before it either way. The row splits the
// plain count field of 13 into two blanks and 11, ending in the same column; a count of 12
// characters fits the plain row but pushes this one's right edge out by one. The caption line
// opens without a colour and takes the bright red left by the name line.
const MessageListLines kStyle2Colour = {
    // header
    {
        R"~(`0C`)~",
        R"~(`ESC[35m F0×4 ESC[34;44m DA C4×68 ESC[0;30;44m BF ESC[1;35;40m F0×4`)~",
        R"~(`ESC[31m F0×4 ESC[34;44m B3 ESC[32m` {C68: name} `ESC[0;30;44m B3 ESC[1;31;40m F0×4`)~",
        R"~(`F0×4 ESC[34;44m B3 ESC[36m` "     Message Area Description - Security " {R4: level} " " `ESC[33m` "Type   " `ESC[31m` "Total Messages " `ESC[0;30;44m B3 ESC[1;31;40m F0×4`)~",
        R"~(`ESC[0;32m F0×4 ESC[1;34;44m C0 ESC[0;30;44m C4×68 D9 ESC[32;40m F0×4`)~",
        R"~(`ESC[1;30m F0×78`)~",
        R"~(`ESC[0;31m F0×4 ESC[1;34;44m DA C4×68 ESC[0;30;44m BF ESC[31;40m F0×4`)~",
    },
    // row
    {
        R"~(`ESC[36;40m F0×4 ESC[1;34;44m B3 ESC[37m` {R4: area} " " `ESC[36m` {L41: desc} `ESC[33m` {L8: type} "  " `ESC[31m` {R11: count} " " `ESC[0;30;44m B3 ESC[36;40m F0×4`)~",
    },
    // footer
    {
        R"~(`ESC[31m F0×4 ESC[1;34;44m C0 ESC[0;30;44m C4×68 D9 ESC[31;40m F0×4`)~",
        R"~(`ESC[1;30m F0×78`)~",
        R"~(`ESC[0;32m F0×4 ESC[1;34;44m DA C4×68 ESC[0;30;44m BF ESC[32;40m F0×4`)~",
        R"~(`ESC[1;31m F0×4 ESC[34;44m B3` "  " `ESC[0;33;44m` {version} `ESC[1m` {R53: "Total Messages: " `ESC[37m` total} `ESC[0;30;44m` " " `B3 ESC[1;31;40m F0×4`)~",
        R"~(`ESC[35m F0×4 ESC[34;44m C0 ESC[0;30;44m C4×68 D9 ESC[1;35;40m F0×4`)~",
    },
};

// Style 3: the layout of style 2 drawn with "=" and spaces; in the colour
// file the inside of the frame is blue.
const MessageListLines kStyle3Plain = {
    // header
    {
        R"~(`0C`)~",
        R"~("====" `20×70` "====")~",
        R"~("==== " {C68: name} " ====")~",
        R"~("====" `20×6` "Message Area Description - Security " {R4: level} " Type   Total Messages  ====")~",
        R"~("====" `20×70` "====")~",
        R"~(`3D×78`)~",
        R"~("====" `20×70` "====")~",
    },
    // row
    {
        R"~("==== " {R4: area} " " {L41: desc} {L8: type} {R13: count} "  ====")~",
    },
    // footer
    {
        R"~("====" `20×70` "====")~",
        R"~(`3D×78`)~",
        R"~("====" `20×70` "====")~",
        R"~("====   " {version} {R48: "Total Messages: " total} "  ====")~",
        R"~("====" `20×70` "====")~",
    },
};

// Spaces show only their background, so the 69 spaces and the single one in another foreground
// make one even blue bar of 70 cells; the split follows the light and dark edges of style 2. Each
// bar goes back to background 40 before its right-hand "====", because the divider of 78 sets no
// background itself and blue left standing would run across it. A row fills the same 70 cells with
// 1 + 4 + 1 + 41 + 8 + 2 + 11 + 1 + 1, so widening one field means narrowing another. The total's
// 53 again shows 48 cells.
const MessageListLines kStyle3Colour = {
    // header
    {
        R"~(`0C`)~",
        R"~(`ESC[35m` "====" `ESC[34;44m 20×69 ESC[0;30;44m` " " `ESC[1;35;40m` "====")~",
        R"~(`ESC[31m` "====" `ESC[34;44m` " " `ESC[32m` {C68: name} `ESC[0;30;44m` " " `ESC[1;31;40m` "====")~",
        R"~("====" `ESC[34;44m` " " `ESC[36m` "     Message Area Description - Security " {R4: level} " " `ESC[33m` "Type   " `ESC[31m` "Total Messages " `ESC[0;30;44m` " " `ESC[1;31;40m` "====")~",
        R"~(`ESC[0;32m` "====" `ESC[1;34;44m` " " `ESC[0;30;44m 20×69 ESC[32;40m` "====")~",
        R"~(`ESC[1;30m 3D×78`)~",
        R"~(`ESC[0;31m` "====" `ESC[1;34;44m 20×69 ESC[0;30;44m` " " `ESC[31;40m` "====")~",
    },
    // row
    {
        R"~(`ESC[36;40m` "====" `ESC[1;34;44m` " " `ESC[37m` {R4: area} " " `ESC[36m` {L41: desc} `ESC[33m` {L8: type} "  " `ESC[31m` {R11: count} " " `ESC[0;30;44m` " " `ESC[36;40m` "====")~",
    },
    // footer
    {
        R"~(`ESC[31m` "====" `ESC[1;34;44m` " " `ESC[0;30;44m 20×69 ESC[31;40m` "====")~",
        R"~(`ESC[1;30m 3D×78`)~",
        R"~(`ESC[0;32m` "====" `ESC[1;34;44m 20×69 ESC[0;30;44m` " " `ESC[32;40m` "====")~",
        R"~(`ESC[1;31m` "====" `ESC[34;44m` "   " `ESC[0;33;44m` {version} `ESC[1m` {R53: "Total Messages: " `ESC[37m` total} `ESC[0;30;44m` "  " `ESC[1;31;40m` "====")~",
        R"~(`ESC[35m` "====" `ESC[34;44m` " " `ESC[0;30;44m 20×69 ESC[1;35;40m` "====")~",
    },
};

// Style 4: the plain file is style 1's; the colour file is a half-block
// frame on white whose footer ends by resetting the colours and moving the
// cursor back to the left edge.
const MessageListLines kStyle4Colour = {
    // header
    {
        R"~(`0C`)~",
        R"~(`ESC[47m` " " `ESC[0;1;30;47m DC×74` " " `ESC[40m`)~",
        R"~(`ESC[0m DB ESC[1;30;47m DD ESC[34;40m` {C72: name} `ESC[30;47m DE` " " `ESC[40m`)~",
        R"~(`ESC[0;47m DE ESC[1;30m DD ESC[34;40m` "  Message Area Description - Security Level " {L4: level} "  Type   Total Messages " `ESC[30;47m DE` " " `ESC[40m`)~",
        R"~(`ESC[47m` " " `DC×74` " " `ESC[40m`)~",
    },
    // row
    {
        R"~(`ESC[47m` " " `DD ESC[37;40m` {R4: area} " " `ESC[36m` {L45: desc} `ESC[33m` {L8: type} "  " `ESC[31m` {R11: count} " " `ESC[30;47m DE` " " `ESC[40m`)~",
    },
    // footer
    {
        R"~(`ESC[0;47m DD ESC[1;30m DC×74 ESC[0;47m DD ESC[40m`)~",
        R"~(`ESC[47m DD ESC[1;30m DD ESC[1;43;40m` " " {version} `ESC[36m` {R58: "Totals Messages: " `ESC[37m` total} " " `ESC[30;47m DE` " " `ESC[40m`)~",
        R"~(`ESC[1;30;47m DC×76 ESC[40m`)~",
        R"~(`ESC[0m ESC[255D`)~",
    },
};

// Style 5: shaded edges with double rules and two single-line boxes, in
// red and blue in the colour file.
const MessageListLines kStyle5Plain = {
    // header
    {
        R"~(`0C`)~",
        R"~(`B0 B1 B2 DB×2 B2 B1 B0 CD DA C4×58 BF CD B0 B1 B2 DB×2 B2 B1 B0`)~",
        R"~(`B0 B1 B2 DB×2 B2 B1 B0 CD B3` " " {C56: name} " " `B3 CD B0 B1 B2 DB×2 B2 B1 B0`)~",
        R"~(`B0 B1 B2 DB×2 B2 B1 B0 CD B3` " Area" `20×6` "Description" `20×18` "Security " {R4: level} "     " `B3 CD B0 B1 B2 DB×2 B2 B1 B0`)~",
        R"~(`B0 B1 B2 DB×2 B2 B1 B0 CD C0 C4×58 D9 CD B0 B1 B2 DB×2 B2 B1 B0`)~",
        R"~(`B0 B1 B2 DB×2 B2 B1 B0 CD×62 B0 B1 B2 DB×2 B2 B1 B0`)~",
        R"~(`B0 B1 B2 DB×2 B2 DA C4×64 BF B2 DB×2 B2 B1 B0`)~",
    },
    // row
    {
        R"~(`B0 B1 B2 DB×2 B2 B3` {R4: area} " " {L41: desc} {L8: type} {R9: count} " " `B3 B2 DB×2 B2 B1 B0`)~",
    },
    // footer
    {
        R"~(`B0 B1 B2 DB×2 B2 C0 C4×64 D9 B2 DB×2 B2 B1 B0`)~",
        R"~(`B0 B1 B2 DB×2 B2 B1 B0 CD×62 B0 B1 B2 DB×2 B2 B1 B0`)~",
        R"~(`B0 B1 B2 DB×2 B2 B1 B0 CD DA C4×58 BF CD B0 B1 B2 DB×2 B2 B1 B0`)~",
        R"~(`B0 B1 B2 DB×2 B2 B1 B0 CD B3` {version} {R41: "Total Messages: " total} `B3 CD B0 B1 B2 DB×2 B2 B1 B0`)~",
        R"~(`B0 B1 B2 DB×2 B2 B1 B0 CD C0 C4×58 D9 CD B0 B1 B2 DB×2 B2 B1 B0`)~",
    },
};

// The double rules at the outer edges leave less room than in the plain file: 63 cells for a row
// instead of 64, and 55 in the title box instead of 58. A row has no blank after its count, as 4 +
// 1 + 41 + 8 + 9 is already 63. The total's field is 41 in both files, but ESC[37m uses five of it
// here, so 36 cells show and a total of 7 gets 19 blanks in front. Most sequences start with 0,
// which drops the background, so 44 is named again; ESC[36m and ESC[37m omit the 0 to keep the
// blue.
const MessageListLines kStyle5Colour = {
    // header
    {
        R"~(`0C`)~",
        R"~(`CD ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 B0 ESC[0;0;0m CD ESC[0;0;1m CD ESC[0;1;34;44m DA C4×55 ESC[0;0;30;44m BF ESC[0;0;1m CD×2 ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 B0 ESC[0;0;0m CD ESC[0;0;1m`)~",
        R"~(`CD ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 B0 ESC[0;0;0m CD ESC[0;0;1m CD ESC[0;1;34;44m B3 ESC[0;1;37;44m` " " {C53: name} " " `ESC[0;0;30;44m B3 ESC[0;0;0m CD ESC[0;0;1m CD ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 B0 ESC[0;0;0m CD ESC[0;0;1m`)~",
        R"~(`CD ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 B0 ESC[0;0;0m CD ESC[0;0;1m CD ESC[0;1;34;44m B3 ESC[0;1;37;44m` "#   " `ESC[0;1;36;44m` "Area Description" `20×22 ESC[0;1;33;44m` "Security" {R4: level} " " `ESC[0;0;30;44m B3 ESC[0;0;0m CD ESC[0;0;1m CD ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 B0 ESC[0;0;0m CD ESC[0;0;1m`)~",
        R"~(`CD ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 B0 ESC[0;0;0m CD ESC[0;0;1m CD ESC[0;1;34;44m C0 ESC[0;0;30;44m C4×55 D9 ESC[0;0;0m CD ESC[0;0;1m CD ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 B0 ESC[0;0;0m CD ESC[0;0;1m`)~",
        R"~(`CD ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 B0 ESC[0;0;0m CD ESC[0;0;1m CD ESC[0;0;1m CD ESC[0;0;0m CD×56 ESC[0;0;0m CD ESC[0;0;1m CD ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 B0 ESC[0;0;0m CD ESC[0;0;1m`)~",
        R"~(`CD ESC[0;1;31m B0 B1 B2 DB×2 B2 ESC[0;1;34;44m DA C4×63 ESC[0;0;30;44m BF ESC[0;0;1m ESC[0;1;31m B2 DB×2 B2 B1 B0 ESC[0;0;0m CD`)~",
    },
    // row
    {
        R"~(`CD ESC[0;1;31m B0 B1 B2 DB×2 B2 ESC[0;1;34;44m B3 ESC[0;1;37;44m` {R4: area} " " `ESC[0;1;36;44m` {L41: desc} {L8: type} `ESC[0;1;31;44m` {R9: count} `ESC[0;0;30;44m B3 ESC[0;0;1m ESC[0;0;31m B2 ESC[0;1;31m DB×2 B2 B1 B0 ESC[0;0;0m CD`)~",
    },
    // footer
    {
        R"~(`CD ESC[0;1;31m B0 B1 B2 DB×2 B2 ESC[0;1;34;44m C0 ESC[0;0;30;44m C4×63 D9 ESC[0;0;1m ESC[0;0;31m B2 ESC[0;1;31m DB×2 B2 B1 B0 ESC[0;0;0m CD`)~",
        R"~(`CD ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 B0 ESC[0;0;0m CD ESC[0;0;1m ESC[0;0;0m CD×60 ESC[0;0;31m B0 B1 B2 ESC[0;1;31m DB×2 B2 B1 B0 ESC[0;0;0m CD ESC[0;0;1m`)~",
        R"~(`CD ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 B0 ESC[0;0;0m CD ESC[0;0;1m CD ESC[0;1;34;44m DA C4×55 ESC[0;0;30;44m BF ESC[0;0;1m CD×2 ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 B0 ESC[0;0;0m CD ESC[0;0;1m`)~",
        R"~(`CD ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 B0 ESC[0;0;0m CD ESC[0;0;1m CD ESC[0;1;34;44m B3 ESC[0;0;30;44m` " " {version} `ESC[36m` {R41: "Total Messages: " `ESC[37m` total} " " `ESC[0;0;30;44m B3 ESC[0;0;0m CD ESC[0;0;1m CD ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 B0 ESC[0;m CD ESC[0;0;1m`)~",
        R"~(`CD ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 B0 ESC[0;0;0m CD ESC[0;0;1m CD ESC[0;1;34;44m C0 ESC[0;0;30;44m C4×55 D9 ESC[0;0;0m CD ESC[0;0;1m CD ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 B0 ESC[0;0;0m CD ESC[0;0;1m`)~",
    },
};

// Style 6: dark shaded edges around a lattice of cross characters; the
// colour file is drawn on a white background.  The level is not shown.
const MessageListLines kStyle6Plain = {
    // header
    {
        R"~(`0C`)~",
        R"~(`B2 DB×4 B1 DA C2×3 DA C4×55 BF C2×4 BF B2 DB×4 B1`)~",
        R"~(`B2 DB×4 B1 C3 C5×3 B3` " " {C53: name} " " `B3 C5×4 B4 B2 DB×4 B1`)~",
        R"~(`B2 DB×4 B1 C3 C5×3 B3` "#   Message Area Description" `20×16` "Total Msgs " `B3 C5×4 B4 B2 DB×4 B1`)~",
        R"~(`B2 DB×4 B1 C3 C5×3 C0 C4×55 D9 C5×4 B4 B2 DB×4 B1`)~",
        R"~(`B2 DB×4 B1 C3 C5×64 B4 B2 DB×4 B1`)~",
        R"~(`B2 DB×4 B1 DA C4×64 BF B2 DB×4 B1`)~",
    },
    // row
    {
        R"~(`B2 DB×4 B1 B3` {R4: area} " " {L41: desc} {L8: type} {R9: count} " " `B3 B2 DB×4 B1`)~",
    },
    // footer
    {
        R"~(`B2 DB×4 B1 C0 C4×64 D9 B2 DB×4 B1`)~",
        R"~(`B2 DB×4 B1 C3 C5×64 B4 B2 DB×4 B1`)~",
        R"~(`B2 DB×4 B1 C3 C5×3 DA C4×55 BF C5×4 B4 B2 DB×4 B1`)~",
        R"~(`B2 DB×4 B1 C3 C5×3 B3` {version} {R38: "Total Messages: " total} `B3 C5×4 B4 B2 DB×4 B1`)~",
        R"~(`B2 DB×4 B1 C0 C1×3 C0 C4×55 D9 C1×4 D9 B2 DB×4 B1`)~",
    },
};

// Each sequence starts with 0 and so drops the white background; 47 is repeated wherever a white
// panel goes on and left out where the C5 lattice shows. The description has 40 cells against 41
// in the plain row, since 4 + 1 + 40 + 8 + 9 + 1 must fill the 63 between the edges. The footer
// sets two boxes side by side, 24 and 49 cells inside. The total's field of 49 includes the 12
// bytes of ESC[0;1;31;47m, so 37 cells show, and 6 + 37 + 6 fills the right box; a total of 7 gets
// 20 blanks before its text.
const MessageListLines kStyle6Colour = {
    // header
    {
        R"~(`0C`)~",
        R"~(`ESC[0;1;47m DB DF×77 ESC[0;1;30;47m DB ESC[0;0;1m`)~",
        R"~(`ESC[0;1;47m DB` " " `ESC[0;0;30;47m` {C75: name} " " `ESC[0;1;30;47m DB ESC[0;0;1m`)~",
        R"~(`ESC[0;1;47m DB 20×16 ESC[0;1;36;47m` "Message Area Description" `20×18 ESC[0;1;31;47m` " Total Msgs" `20×8 ESC[0;1;30;47m DB ESC[0;0;1m`)~",
        R"~(`ESC[0;1;47m DB` "    " `ESC[0;1;30;47m DC×69` "    " `ESC[0;1;30;47m DB ESC[0;0;1m`)~",
        R"~(`ESC[0;0;1m DB ESC[0;0;0m DB×4 ESC[0;1;30m DB ESC[0;1;34m C5 ESC[0;0;1m ESC[0;1;34m C5×65 ESC[0;0;1m ESC[0;1;34m C5 ESC[0;0;1m DB ESC[0;0;0m DB×4 ESC[0;1;30m DB ESC[0;0;1m`)~",
        R"~(`ESC[0;0;1m DB ESC[0;0;0m DB×4 ESC[0;1;30m DB ESC[0;1;34m C5 ESC[0;0;1m ESC[0;1;47m DA C4×63 ESC[0;0;30;47m BF ESC[0;1;34m C5 ESC[0;0;1m DB ESC[0;0;0m DB×4 ESC[0;1;30m DB ESC[0;0;1m`)~",
    },
    // row
    {
        R"~(`ESC[0;0;1m DB ESC[0;0;0m DB×4 ESC[0;1;30m DB ESC[0;1;34m C5 ESC[0;1;47m B3 ESC[0;1;37;47m` {R4: area} " " `ESC[0;1;36;47m` {L40: desc} `ESC[0;1;33;47m` {L8: type} `ESC[0;1;31;47m` {R9: count} " " `ESC[0;0;30;47m B3 ESC[0;0;34m C5 ESC[0;0;1m DB ESC[0;0;0m DB×4 ESC[0;1;30m DB ESC[0;0;1m`)~",
    },
    // footer
    {
        R"~(`ESC[0;0;1m DB ESC[0;0;0m DB×4 ESC[0;1;30m DB ESC[0;1;34m C5 ESC[0;0;1m ESC[0;1;47m C0 ESC[0;0;30;47m C4×63 D9 ESC[0;0;1m ESC[0;0;34m C5 ESC[0;0;1m DB ESC[0;0;0m DB×4 ESC[0;1;30m DB ESC[0;0;1m`)~",
        R"~(`ESC[0;1;47m DB` "    " `ESC[0;1;30;47m DB ESC[0;1;34m C5×3 ESC[0;0;34m C5×63 ESC[0;0;1m ESC[0;0;1m ESC[0;0;34m C5 ESC[0;0;1m DB ESC[0;0;0m DB×4 ESC[0;1;30m DB ESC[0;0;1m`)~",
        R"~(`ESC[0;1;47m DB` "    " `ESC[0;1;47m DF×20 ESC[0;1;30;47m DB ESC[0;1;34m C5×2 ESC[0;1;47m DB DF×45 ESC[0;1;30;47m` "    " `DB ESC[0;0;1m`)~",
        R"~(`ESC[0;1;47m DB` "     " `ESC[0;0;30;47m` {version} "  " `ESC[0;1;30;47m DB ESC[0;1;34m C1×2 ESC[0;1;47m DB 20×6 ESC[0;1;47m` {R49: "Total Messages: " `ESC[0;1;31;47m` total} `20×6 ESC[0;1;30;47m DB ESC[0;0;1m`)~",
        R"~(`ESC[0;1;47m DB ESC[0;1;30;47m DC×24 DB ESC[0;0;1m` "  " `ESC[0;1;47m DB ESC[0;1;30;47m DC×49 DB ESC[0;0;1m`)~",
    },
};

// Style 7: shaded edges, a band of eight shaded blocks between the title
// box and the rows, and a footer with two boxes side by side.  The level is
// not shown.
const MessageListLines kStyle7Plain = {
    // header
    {
        R"~(`0C`)~",
        R"~(`B0 B1 B2 DB×2 B2 DA C4×64 BF B2 DB×2 B2 B1 B0`)~",
        R"~(`B0 B1 B2 DB×2 B2 B3` {C64: name} `B3 B2 DB×2 B2 B1 B0`)~",
        R"~(`B0 B1 B2 DB×2 B2 B3 20×6` "Message Area Description" `20×22` "Total Msgs  " `B3 B2 DB×2 B2 B1 B0`)~",
        R"~(`B0 B1 B2 DB×2 B2 C0 C4×64 D9 B2 DB×2 B2 B1 B0`)~",
        R"~(`B0 B1 B2 DB×2 B2 B1 B0` "  " `B0 B1 B2 DB×2 B2 B1 B0` "  " `B0 B1 B2 DB×2 B2 B1 B0` "  " `B0 B1 B2 DB×2 B2 B1 B0` "  " `B0 B1 B2 DB×2 B2 B1 B0` "  " `B0 B1 B2 DB×2 B2 B1 B0` "  " `B0 B1 B2 DB×2 B2 B1 B0` "  " `B0 B1 B2 DB×2 B2 B1 B0`)~",
        R"~(`B0 B1 B2 DB×2 B2 DA C4×64 BF B2 DB×2 B2 B1 B0`)~",
    },
    // row
    {
        R"~(`B0 B1 B2 DB×2 B2 B3` {R4: area} " " {L40: desc} {L8: type} {R10: count} " " `B3 B2 DB×2 B2 B1 B0`)~",
    },
    // footer
    {
        R"~(`B0 B1 B2 DB×2 B2 C0 C4×64 D9 B2 DB×2 B2 B1 B0`)~",
        R"~(`B0 B1 B2 DB×2 B2 B1 B0` "  " `B0 B1 B2 DB×2 B2 B1 B0` "  " `B0 B1 B2 DB×2 B2 B1 B0` "  " `B0 B1 B2 DB×2 B2 B1 B0` "  " `B0 B1 B2 DB×2 B2 B1 B0` "  " `B0 B1 B2 DB×2 B2 B1 B0` "  " `B0 B1 B2 DB×2 B2 B1 B0` "  " `B0 B1 B2 DB×2 B2 B1 B0`)~",
        R"~(`B0 B1 B2 DB×2 B2 DA C4×17 BF B2 B1 B0` "  " `DA C4×40 BF B2 DB×2 B2 B1 B0`)~",
        R"~(`B0 B1 B2 DB×2 B2 B3` {version} `B3 B2 B1 B0` "  " `B3` {R40: "Total Messages: " total} `B3 B2 DB×2 B2 B1 B0`)~",
        R"~(`B0 B1 B2 DB×2 B2 C0 C4×17 D9 B2 B1 B0` "  " `C0 C4×40 D9 B2 DB×2 B2 B1 B0`)~",
    },
};

// The shaded edges are seven cells wide here and six in the plain file, so the boxes hold 62 cells
// instead of 64: the row gives up one cell of the count and the blank after it, leaving 4 + 1 + 40
// + 8 + 9. The band is eight blocks of eight cells with seven gaps of two, 64 + 14 = 78. The
// total's field of 48 counts the 12 bytes of ESC[0;1;31;44m inside it and shows 36 cells, which
// with the blank before it fill the box of 37; ESC[0;1;44m stands before the field and costs no
// width.
const MessageListLines kStyle7Colour = {
    // header
    {
        R"~(`0C`)~",
        R"~(`ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 ESC[0;1;34;44m DA C4×62 ESC[0;0;30;44m BF ESC[0;1;32m B1 B2 DB×2 B2 B1 B0`)~",
        R"~(`ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 ESC[0;1;34;44m B3 ESC[0;1;36;44m` {C62: name} `ESC[0;0;30;44m B3 ESC[0;0;32m B1 B2 ESC[0;1;32m DB×2 B2 B1 B0 ESC[0;0;1m`)~",
        R"~(`ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 ESC[0;1;34;44m B3` "   " `ESC[0;1;36;44m` " Message Area Description" `20×13 ESC[0;1;31;44m 20×11` "Total Msgs" `ESC[0;0;30;44m B3 ESC[0;0;32m B1 B2 ESC[0;1;32m DB×2 B2 B1 B0 ESC[0;0;1m`)~",
        R"~(`ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 ESC[0;1;34;44m C0 ESC[0;0;30;44m C4×62 D9 ESC[0;0;32m B1 B2 ESC[0;1;32m DB×2 B2 B1 B0 ESC[0;0;1m`)~",
        R"~(`ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 B0` "  " `ESC[0;0;36m B0 B1 B2 DB×2 B2 B1 B0` "  " `ESC[0;0;32m B0 B1 B2 DB×2 B2 B1 B0` "  " `ESC[0;0;35m B0 B1 B2 DB×2 B2 B1 B0` "  " `ESC[0;0;0m B0 B1 B2 DB×2 B2 B1 B0` "  " `ESC[0;0;31m B0 B1 B2 DB×2 B2 B1 B0` "  " `ESC[0;0;36m B0 B1 B2 DB×2 B2 B1 B0` "  " `ESC[0;0;32m B0 B1 B2 ESC[0;1;32m DB×2 B2 B1 B0 ESC[0;0;1m`)~",
        R"~(`ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 ESC[0;1;34;44m DA C4×62 ESC[0;0;30;44m BF ESC[0;1;32m B1 B2 DB×2 B2 B1 B0 ESC[0;0;1m`)~",
    },
    // row
    {
        R"~(`ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 ESC[0;1;34;44m B3 ESC[0;1;37;44m` {R4: area} " " `ESC[0;1;36;44m` {L40: desc} `ESC[0;1;33;44m` {L8: type} `ESC[0;1;31;44m` {R9: count} `ESC[0;0;30;44m B3 ESC[0;0;1m ESC[0;0;32m B1 B2 ESC[0;1;32m DB×2 B2 B1 B0 ESC[0;0;0m`)~",
    },
    // footer
    {
        R"~(`ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 ESC[0;1;34;44m C0 ESC[0;0;30;44m C4×62 D9 ESC[0;0;1m ESC[0;0;32m B1 B2 ESC[0;1;32m DB×2 B2 B1 B0 ESC[0;0;0m`)~",
        R"~(`ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 B0` "  " `ESC[0;0;36m B0 B1 B2 DB×2 B2 B1 B0` "  " `ESC[0;0;32m B0 B1 B2 DB×2 B2 B1 B0` "  " `ESC[0;0;35m B0 B1 B2 DB×2 B2 B1 B0` "  " `ESC[0;0;0m B0 B1 B2 DB×2 B2 B1 B0` "  " `ESC[0;0;31m B0 B1 B2 DB×2 B2 B1 B0` "  " `ESC[0;0;36m B0 B1 B2 DB×2 B2 B1 B0` "  " `ESC[0;0;32m B0 B1 B2 ESC[0;1;32m DB×2 B2 B1 B0 ESC[0;0;1m`)~",
        R"~(`ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 ESC[0;1;34;44m DA C4×17 ESC[0;0;30;44m BF ESC[0;1;32m B1 B0` "  " `ESC[0;1;35m B0 B1 ESC[0;1;34;44m DA C4×37 ESC[0;0;30;44m BF ESC[0;1;32m B1 B2 DB×2 B2 B1 B0 ESC[0;0;1m`)~",
        R"~(`ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 ESC[0;1;34;44m B3 ESC[0;0;30;44m` {version} `ESC[0;0;30;44m B3 ESC[0;0;32m B1 ESC[0;1;32m B0` "  " `ESC[0;1;35m B0 B1 ESC[0;1;34;44m B3` " " `ESC[0;1;44m` {R48: "Total Messages: " `ESC[0;1;31;44m` total} `ESC[0;0;30;44m B3 ESC[0;0;32m B1 B2 ESC[0;1;32m DB×2 B2 B1 B0 ESC[0;0;1m`)~",
        R"~(`ESC[0;1;31m B0 B1 B2 DB×2 B2 B1 ESC[0;1;34;44m C0 ESC[0;0;30;44m C4×17 D9 ESC[0;0;32m B1 ESC[0;1;32m B0` "  " `ESC[0;1;35m B0 B1 ESC[0;1;34;44m C0 ESC[0;0;30;44m C4×37 D9 ESC[0;0;32m B1 B2 ESC[0;1;32m DB×2 B2 B1 B0 ESC[0;0;1m`)~",
    },
};

// The one index of the styles.  Style 4's plain file is style 1's.
const std::array<MessageListStyle, kMessageListStyleCount> kMessageListStyles = {{
    {.plain = kStyle1Plain, .colour = kStyle1Colour},
    {.plain = kStyle2Plain, .colour = kStyle2Colour},
    {.plain = kStyle3Plain, .colour = kStyle3Colour},
    {.plain = kStyle1Plain, .colour = kStyle4Colour},
    {.plain = kStyle5Plain, .colour = kStyle5Colour},
    {.plain = kStyle6Plain, .colour = kStyle6Colour},
    {.plain = kStyle7Plain, .colour = kStyle7Colour},
}};
// clang-format on

}  // namespace

// The bulletin code asks again for the header, for each row and for the footer, so the answer must
// depend on the number alone, or one list would mix the lines of two styles. The callers do not
// treat nullptr as a failure: CreateMessageList then creates both files without a header,
// AppendMessageRow passes on empty text, and FinishMessageList adds only the closing line to the
// colour file.
const MessageListStyle* FindMessageListStyle(int style) {
  // The bounds are tested before the number becomes an index, because operator[] of std::array is
  // not required to check: for style 0 the index would be -1, which turns into the largest size_t,
  // and style 8 would give index 7, one past the last entry. The upper bound is the constant that
  // also sizes the array, so the two move together. Raising it calls for a new entry at the end of
  // the array, since a list of initialisers that is too short is filled up with default entries.
  if (style < 1 || style > kMessageListStyleCount) return nullptr;
  // Style 1 is entry 0 and style 7 is entry 6, so the order of the array is the numbering of the
  // styles. The pointer leads into a constant array that lives as long as the program; callers may
  // hold it and must not free it. Its address also serves as the identity of the style, as
  // AppendMessageRow puts it into the key of the last rendered row. Styles 1 and 4 share their
  // plain lines but are separate entries with separate addresses, so a row made for one is not
  // reused for the other, whose colour lines differ.
  return &kMessageListStyles[static_cast<size_t>(style - 1)];
}

}  // namespace vantrel
