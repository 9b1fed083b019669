/*
 * Builds the RTF table, text and picture strings by joining shared fragments and letting Complete
 * swap placeholder words for colour numbers; %s and %d fields stay in for a later fill. The
 * namespace-scope strings are initialised from top to bottom, so a fragment must stand above the
 * templates that join it, and static initialisers in other source files cannot count on them.
 * RowTemplates builds its array on the first call instead.
 */
#include "Docforge/RtfTemplates.h"

#include <initializer_list>
#include <string_view>
#include <utility>

namespace orbica::docforge {

namespace {

// text with each placeholder word replaced, in the order given.
std::string Complete(std::string text, std::initializer_list<std::pair<std::string_view, std::string_view>> words)
{
    // Each pair scans the whole text, including what earlier pairs inserted, and matches inside
    // longer words: a BLUE pair would also hit DARKBLUE or BLUE1. Moving past the inserted value
    // keeps a value that contains its own word from looping forever.
    for (const auto& [word, value] : words) {
        size_t at = 0;
        while ((at = text.find(word, at)) != std::string::npos) {
            text.replace(at, word.size(), value);
            at += value.size();
        }
    }
    return text;
}

const std::string WHITE_BORDERS_TR =
    R"(\trbrdrt\brdrs\brdrw45\brdrcfWHITE \trbrdrl\brdrs\brdrw45\brdrcfWHITE \trbrdrb\brdrs\brdrw45\brdrcfWHITE )"
    R"(\trbrdrr\brdrs\brdrw45\brdrcfWHITE \trbrdrh\brdrs\brdrw45\brdrcfWHITE \trbrdrv\brdrs\brdrw45\brdrcfWHITE )";
const std::string WHITE_BORDERS_CL =
    R"(\clbrdrt\brdrs\brdrw45\brdrcfWHITE \clbrdrl\brdrs\brdrw45\brdrcfWHITE \clbrdrb\brdrs\brdrw45\brdrcfWHITE )"
    R"(\clbrdrr\brdrs\brdrw45\brdrcfWHITE )";
const std::string TABLE_PADDING =
    R"(\trftsWidth1\trftsWidthB3\trftsWidthA3\trautofit1\trpaddl108\trpaddr108\trpaddfl3\trpaddft3\trpaddfb3\trpaddfr3)";
// The shading appears as \clshdng and again as \clshdngraw, so the first and third fields take the
// same number. Width and right edge are in twips.
const std::string ROW_CELL_TAIL =
    R"(\clcfpat1\clcbpatWHITE\clshdng%d\cltxlrtb\clftsWidth3\clwWidth%d\clcbpatrawWHITE\clcfpatraw1\clshdngraw%d \cellx%d)";

constexpr std::pair<std::string_view, std::string_view> WHITE{"WHITE", "8"};

} // namespace

const std::string DOCUMENT_START =
    R"({\rtf1\ansi\ansicpg1252\uc1 {\colortbl;\red0\green0\blue0;\red0\green0\blue255;\red0\green255\blue255;)"
    R"(\red0\green255\blue0;\red255\green0\blue255;\red255\green0\blue0;\red199\green208\blue218;)"
    R"(\red255\green255\blue255;\red149\green166\blue185;\red128\green128\blue128;\red192\green192\blue192;)"
    R"(\red239\green239\blue239;\red102\green102\blue153;}{\info{\title Orbica+ generated RTF Document})"
    R"({\author Orbica}})";

// The date and page numbers are worked out by the program showing the document; each "1" is only
// the stored field result until then. \fs counts half points, so \fs50 is 25 points.
const std::string HEADER_FOOTER =
    R"({\header\pard\qc{\fs50 %s\par}{\fs18\chdate\par}\par}{\footer\pard\qc\brdrt\brdrs\brdrw10\brsp100\fs18 Page )"
    R"({\field{\*\fldinst PAGE}{\fldrslt 1}} of {\field{\*\fldinst NUMPAGES}{\fldrslt 1}} \par})";

const std::string SUMMARY_TITLE =
    R"(\trowd\trgaph108\trrh338\trleft-108\cellx2743\pard\intbl\qr\b\i %s\b0\i0\cell\pard\intbl\row)";
// Its left edge, 2743, is the right edge of SUMMARY_TITLE's cell, so the value starts where the
// right-aligned title ends, one row lower.
const std::string SUMMARY_VALUE =
    R"(\trowd\trgaph108\trrh338\trleft2743\cellx6000\pard\intbl\ql\b\fs22 %s\b0\cell\pard\intbl\row)";

// \trhdr repeats the row at the top of each page the table runs on to, and \fs24 holds until the
// group is closed.
const std::string CAT_HEADING_ROW_START =
    Complete(R"({\fs24\trowd\trhdr\trgaph108\trrh338\trleft-108 )" + WHITE_BORDERS_TR + TABLE_PADDING, {WHITE});

const std::string CAT_HEADING_CELL = Complete(
    "\\clvertalc\n" + WHITE_BORDERS_CL +
        R"(\clcfpat1\clcbpatDARKBLUE\cltxlrtb\clftsWidth3\clwWidth%d\clcbpatrawDARKBLUE\clcfpatraw1 \cellx%d)",
    {WHITE, {"DARKBLUE", "13"}});

// \trowd resets the row properties, so borders and padding have to be given again with every row.
const std::string CAT_ROW_START =
    Complete(R"(\trowd\trgaph108\trrh338\trleft-108 )" + WHITE_BORDERS_TR + "\n" + TABLE_PADDING, {WHITE});

const std::string CAT_ROW_CELL = Complete("\\clvertalc\n" + WHITE_BORDERS_CL + ROW_CELL_TAIL, {WHITE});

// Two cell definitions in one string. Both right edges are measured from the same origin, so the
// second must be larger than the first.
const std::string CAT_COMMENT_CELLS =
    Complete("\\clvertalc\n" + WHITE_BORDERS_CL + R"(\clbrdrt\brdrs\brdrw45\brdrcfWHITE )" + ROW_CELL_TAIL +
                 "\n\\clvertalc" + WHITE_BORDERS_CL + ROW_CELL_TAIL,
             {WHITE});

// The row starts at 436 and is 9345 wide, which gives the right edge 9781; change these together.
// Only the inner group around the name is closed: the text has no \cell or \row, so whatever
// follows must end the cell, the row and the outer group. The title's \cf8 is white, set on colour
// 9.
const std::string CATEGORY_BLOCK = Complete(
    "{\\par\\trowd\\trgaph108\\trrh338\\trleft436 \\trbrdrt\n"
    R"(\brdrs\brdrw45\brdrcfBLUE1 \trbrdrl\brdrs\brdrw45\brdrcfBLUE1 \trbrdrb\brdrs\brdrw45\brdrcfBLUE1 )"
    R"(\trbrdrr\brdrs\brdrw45\brdrcfBLUE1 \trbrdrh\brdrs\brdrw45\brdrcfBLUE1 \trbrdrv\brdrs\brdrw45\brdrcfBLUE1 )"
    R"(\trftsWidth3\trwWidth9345\trftsWidthB3\trftsWidthA3\trautofit1\trpaddl108\trpaddr108\trpaddfl3\trpaddft3)"
    R"(\trpaddfb3\trpaddfr3 \clvertalc\clbrdrt\brdrs\brdrw45\brdrcfBLUE1 \clbrdrl\brdrs\brdrw45\brdrcfBLUE1 )"
    R"(\clbrdrb\brdrs\brdrw45\brdrcfBLUE1 \clbrdrr\brdrs\brdrw45\brdrcfBLUE1 \clcfpat1\clcbpatBLUE2\cltxlrtb)"
    R"(\clftsWidth3\clwWidth9345\clcbpatrawBLUE2\clcfpatraw1 \cellx9781\pard\plain \qc \nowidctlpar\intbl)"
    R"(\faauto{\b\fs25\cf8 %s})",
    {{"BLUE1", "7"}, {"BLUE2", "9"}});

// The layout code adds 4 for a cover, 2 for details and 1 for items. Cover and items make 5, hence
// slot 7 - 5 = 2. These strings have no % fields and are written as they stand.
const std::array<std::string, 10>& RowTemplates()
{
    static const std::array<std::string, 10> templates = [] {
        const std::string start =
            R"(\trowd\trgaph108\trleft436 \trbrdrtBRdescBLUE \trbrdrlBRdescBLUE \trbrdrbBRdescBLUE )"
            R"(\trbrdrrBRdescBLUE \trftsWidth3\trwWidth9355\trftsWidthB3\trftsWidthA3\trautofit1\trpaddl28)"
            R"(\trpaddt28\trpaddb28\trpaddr28\trpaddfl3\trpaddft3\trpaddfb3\trpaddfr3 )";
        // Column widths add up: 1868 + 1675 + 5812 = 9355, and a row without the middle column
        // uses 1675 + 5812 = 7487. Slots with items begin with \clvmgf, which starts a vertical
        // merge that slot 8 continues with \clvmrg, and they leave the blue bottom border out
        // because the list below closes the box. Slot 8 ends its empty merged cell itself, so text
        // appended to it lands in the second cell; slot 9 leaves its only cell open.
        const char* cells[10] = {
            // 0: cover, details, items
            R"(\clvmgf\clvertalc\clbrdrtBRdescBLUE \clbrdrl\brdrsBRdescBLUE \clcbpatGREY\cltxlrtb\clftsWidth3)"
            R"(\clwWidth1868\clcbpatrawGREY \cellx2374\clvertalc\clbrdrtBRdescBLUE \clbrdrb\brdrs\brdrw15)"
            R"(\brdrcfWHITE \clbrdrl\brdrs\brdrw15\brdrcfWHITE \clbrdrr\brdrs\brdrw15\brdrcfWHITE \clcbpatGREY)"
            R"(\cltxlrtb\clftsWidth3\clwWidth1675\clcbpatrawGREY \cellx4049\clvertalc\clbrdrtBRdescBLUE )"
            R"(\clbrdrb\brdrs\brdrw15\brdrcfWHITE \clbrdrrBRdescBLUE \clcbpatGREY\cltxlrtb\clftsWidth3)"
            R"(\clwWidth5812\clcbpatrawGREY \cellx9861)",
            // 1: cover, details
            R"(\clvertalc\clbrdrtBRdescBLUE \clbrdrbBRdescBLUE \clbrdrl\brdrsBRdescBLUE \clcbpatGREY\cltxlrtb)"
            R"(\clftsWidth3\clwWidth1868\clcbpatrawGREY \cellx2374\clvertalc\clbrdrtBRdescBLUE \clbrdrbBRdescBLUE )"
            R"(\clbrdrl\brdrs\brdrw15\brdrcfWHITE \clbrdrr\brdrs\brdrw15\brdrcfWHITE \clcbpatGREY\cltxlrtb)"
            R"(\clftsWidth3\clwWidth1675\clcbpatrawGREY \cellx4049\clvertalc\clbrdrtBRdescBLUE )"
            R"(\clbrdrbBRdescBLUE \clbrdrrBRdescBLUE \clcbpatGREY\cltxlrtb\clftsWidth3\clwWidth5812)"
            R"(\clcbpatrawGREY \cellx9861)",
            // 2: cover, items
            R"(\clvmgf\clvertalc\clbrdrtBRdescBLUE \clbrdrl\brdrsBRdescBLUE \clcbpatGREY\cltxlrtb\clftsWidth3)"
            R"(\clwWidth1868\clcbpatrawGREY \cellx2374\clvertalc\clbrdrtBRdescBLUE \clbrdrl\brdrs\brdrw15)"
            R"(\brdrcfWHITE \clbrdrb\brdrs\brdrw15\brdrcfWHITE \clbrdrrBRdescBLUE \clcbpatGREY\cltxlrtb)"
            R"(\clftsWidth3\clwWidth7487\clcbpatrawGREY \cellx9861)",
            // 3: cover
            R"(\clvertalc\clbrdrtBRdescBLUE \clbrdrbBRdescBLUE \clbrdrl\brdrsBRdescBLUE \clcbpatGREY\cltxlrtb)"
            R"(\clftsWidth3\clwWidth1868\clcbpatrawGREY \cellx2374\clvertalc\clbrdrtBRdescBLUE \clbrdrbBRdescBLUE )"
            R"(\clbrdrrBRdescBLUE \clbrdrl\brdrs\brdrw15\brdrcfWHITE \clcbpatGREY\cltxlrtb\clftsWidth3)"
            R"(\clwWidth7487\clcbpatrawGREY \cellx9861)",
            // 4: details, items
            R"(\clvmgf\clvertalc\clbrdrtBRdescBLUE \clbrdrb\brdrs\brdrw15\brdrcfWHITE \clbrdrlBRdescBLUE )"
            R"(\clbrdrr\brdrs\brdrw15\brdrcfWHITE \clcbpatGREY\cltxlrtb\clftsWidth3\clwWidth3543\clcbpatrawGREY )"
            R"(\cellx4049\clvertalc\clbrdrtBRdescBLUE \clbrdrb\brdrs\brdrw15\brdrcfWHITE \clbrdrrBRdescBLUE )"
            R"(\clcbpatGREY\cltxlrtb\clftsWidth3\clwWidth5812\clcbpatrawGREY \cellx9861)",
            // 5: details
            R"(\clvertalc\clbrdrtBRdescBLUE \clbrdrbBRdescBLUE \clbrdrlBRdescBLUE \clbrdrr\brdrs\brdrw15)"
            R"(\brdrcfWHITE \clcbpatGREY\cltxlrtb\clftsWidth3\clwWidth3543\clcbpatrawGREY \cellx4049\clvertalc)"
            R"(\clbrdrtBRdescBLUE \clbrdrbBRdescBLUE \clbrdrrBRdescBLUE \clcbpatGREY\cltxlrtb\clftsWidth3)"
            R"(\clwWidth5812\clcbpatrawGREY \cellx9861)",
            // 6: items
            R"(\clvmgf\clvertalc\clbrdrtBRdescBLUE \clbrdrb\brdrs\brdrw15\brdrcfWHITE \clbrdrlBRdescBLUE )"
            R"(\clbrdrrBRdescBLUE \clcbpatGREY\cltxlrtb\clftsWidth3\clwWidth5812\clcbpatrawGREY \cellx9861)",
            // 7: the name only
            R"(\clvertalc\clbrdrtBRdescBLUE \clbrdrbBRdescBLUE  \clbrdrlBRdescBLUE \clbrdrrBRdescBLUE )"
            R"(\clcbpatGREY\cltxlrtb\clftsWidth3\clwWidth5812\clcbpatrawGREY \cellx9861)",
            // 8: list heading under a cover column
            R"(\clvmrg\clvertalt \clbrdrlBRdescBLUE \clbrdrbBRdescBLUE \clbrdrr\brdrs\brdrw15\brdrcfWHITE )"
            R"(\cltxlrtb\clftsWidth3\clwWidth1868\clcbpatrawGREY \cellx2374\clvertalt\clbrdrt\brdrs\brdrw15)"
            R"(\brdrcfWHITE \clbrdrl\brdrs\brdrw15\brdrcfWHITE \clbrdrbBRdescBLUE \clbrdrrBRdescBLUE )"
            R"(\clcbpatGREY\cltxlrtb\clftsWidth3\clwWidth7487\clcbpatrawGREY \cellx9861\pard\plain \ql \cell )"
            R"(\pard \ql )",
            // 9: list heading over the full width
            R"(\clvertalt \clbrdrlBRdescBLUE \clbrdrbBRdescBLUE \clbrdrrBRdescBLUE \clcbpatGREY\cltxlrtb)"
            R"(\clftsWidth3\clwWidth9355\clcbpatrawGREY \cellx9861\pard\plain \pard \ql )",
        };
        std::array<std::string, 10> out;
        // For example, \trbrdrtBRdescBLUE first becomes \trbrdrtBRdesc7 and then
        // \trbrdrt\brdrs\brdrw45\brdrcf7.
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = Complete(start + cells[i],
                              {{"BLUE", "7"}, WHITE, {"GREY", "12"}, {"BRdesc", R"(\brdrs\brdrw45\brdrcf)"}});
        return out;
    }();
    return templates;
}

// The sizes follow PictureGroup's sums for 16 pixels: 16 * 15 = 240 and 16 * 15000 / 567 = 423.
// RTF readers ignore the line breaks between the hex digits.
const std::string FOLDER_ICON =
    "{\\pict\\picw423\\pich423\\picwgoal240\\pichgoal240\\pngblip \n"
    "89504e470d0a1a0a0000000d4948445200000010000000100803000000282d0f\n"
    "530000000f504c5445ffffff5a5a5af6d060d6aa32ebebeb5020adec0000001e\n"
    "4944415478da6360200c98c1009f00230a000930218181144077182100008e68\n"
    "01117992b8c00000000049454e44ae426082\n"
    "}";

// \piccropb0 cuts nothing off, so this icon takes the same space as the folder.
const std::string FILE_ICON =
    "{\\pict \\piccropb0\\picw423\\pich423\\picwgoal240\\pichgoal240\\pngblip \n"
    "89504e470d0a1a0a0000000d4948445200000010000000100803000000282d0f\n"
    "530000000f504c5445ffffff5a5a5af6d060d6aa32ebebeb5020adec00000021\n"
    "4944415478da6360c00218e10026c080c66064600103063c2a06ab1674cfa100\n"
    "004b70008de56f72550000000049454e44ae426082\n"
    "}";

} // namespace orbica::docforge
