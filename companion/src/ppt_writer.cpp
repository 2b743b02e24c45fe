/*
 * Renders a deck as the XML parts of a PresentationML package and zips them in memory with libzip.
 * The part list is built first, as plain strings, and then handed to the archive, whose finished
 * bytes are read back from a memory buffer. Parts refer to each other by path and by relationship
 * id, so the content type list, the presentation, its relationships and the part names must agree
 * on the same slide numbering. Slides take position and style from one layout and one master
 * through matching placeholder types and indexes. Text from the deck is escaped on its way into
 * the XML; the fixed names and ids are inserted as they are.
 */
#include "ppt_writer.h"

#include <zip.h>

#include <memory>
#include <utility>

namespace companion {
namespace {

constexpr const char* kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr const char* kNamespaces =
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";
constexpr const char* kRelBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr const char* kTypeBase = "application/vnd.openxmlformats-officedocument.presentationml.";

// 16:9, in EMU.
constexpr long kSlideWidth = 12192000;
constexpr long kSlideHeight = 6858000;

struct Part {
  // Path inside the zip, without a leading slash; the content type list adds the slash itself.
  std::string name;
  std::string xml;
};

// One link from a part to another. The target is relative to the folder of the part that owns the
// link, hence the "../" in links from slides. The fields go into attributes unescaped, so they
// must hold only XML-safe text.
struct Relationship {
  std::string id;
  std::string type;  // after kRelBase
  std::string target;
};

std::string relationships(const std::vector<Relationship>& rels) {
  std::string xml = std::string(kXmlHead) +
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (const auto& rel : rels) {
    // Core properties use a type outside kRelBase, so a type that is already a full URI is kept as
    // it is.
    const std::string type = rel.type.starts_with("http") ? rel.type : kRelBase + rel.type;
    xml += "<Relationship Id=\"" + rel.id + "\" Type=\"" + type + "\" Target=\"" + rel.target + "\"/>";
  }
  return xml + "</Relationships>";
}

// The package format looks for a part's links in a _rels folder beside it: "ppt/slides/slide1.xml"
// gives "ppt/slides/_rels/slide1.xml.rels". The name must contain a slash.
std::string rels_name(const std::string& part) {
  const auto slash = part.rfind('/');
  return part.substr(0, slash) + "/_rels/" + part.substr(slash + 1) + ".rels";
}

// Lists the type of each part. Without its override a part would fall under the "xml" default and
// be read as generic XML, so a part added to package_parts needs an entry here too. The count
// includes the title slide.
std::string content_types(size_t slide_count) {
  std::string xml = std::string(kXmlHead) +
                    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
  const auto add = [&](const std::string& part, const std::string& type) {
    xml += "<Override PartName=\"/" + part + "\" ContentType=\"" + type + "\"/>";
  };
  add("ppt/presentation.xml", std::string(kTypeBase) + "presentation.main+xml");
  add("ppt/presProps.xml", std::string(kTypeBase) + "presProps+xml");
  add("ppt/viewProps.xml", std::string(kTypeBase) + "viewProps+xml");
  add("ppt/tableStyles.xml", std::string(kTypeBase) + "tableStyles+xml");
  add("ppt/slideMasters/slideMaster1.xml", std::string(kTypeBase) + "slideMaster+xml");
  add("ppt/slideLayouts/slideLayout1.xml", std::string(kTypeBase) + "slideLayout+xml");
  add("ppt/notesMasters/notesMaster1.xml", std::string(kTypeBase) + "notesMaster+xml");
  add("ppt/theme/theme1.xml", "application/vnd.openxmlformats-officedocument.theme+xml");
  add("ppt/theme/theme2.xml", "application/vnd.openxmlformats-officedocument.theme+xml");
  for (size_t n = 1; n <= slide_count; ++n) {
    add("ppt/slides/slide" + std::to_string(n) + ".xml", std::string(kTypeBase) + "slide+xml");
    add("ppt/notesSlides/notesSlide" + std::to_string(n) + ".xml", std::string(kTypeBase) + "notesSlide+xml");
  }
  add("docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml");
  add("docProps/app.xml", "application/vnd.openxmlformats-officedocument.extended-properties+xml");
  return xml + "</Types>";
}

std::string doc_props_core(const std::string& title) {
  return std::string(kXmlHead) +
         "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\""
         " xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\""
         " xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
         "<dc:title>" + xml_text(title) + "</dc:title><dc:creator>KELT DUZE</dc:creator></cp:coreProperties>";
}

// Slides and notes share one count because each slide gets a notes part, even when its notes are
// empty.
std::string doc_props_app(size_t slide_count) {
  const std::string count = std::to_string(slide_count);
  return std::string(kXmlHead) +
         "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\""
         " xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
         "<Application>KELT DUZE</Application><PresentationFormat>Panorámica</PresentationFormat>"
         "<Slides>" + count + "</Slides><Notes>" + count + "</Notes></Properties>";
}

std::string presentation(size_t slide_count) {
  std::string slides;
  for (size_t n = 1; n <= slide_count; ++n) {
    // Slide ids start at 256, the lowest the format allows, and relationship ids at rId7, after
    // the six fixed ones in presentation_rels. The first slide is therefore id 256 with rId7.
    slides += "<p:sldId id=\"" + std::to_string(255 + n) + "\" r:id=\"rId" + std::to_string(6 + n) + "\"/>";
  }
  return std::string(kXmlHead) + "<p:presentation" + kNamespaces + " saveSubsetFonts=\"1\">" +
         "<p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/></p:sldMasterIdLst>"
         "<p:notesMasterIdLst><p:notesMasterId r:id=\"rId2\"/></p:notesMasterIdLst>"
         "<p:sldIdLst>" + slides + "</p:sldIdLst>" +
         "<p:sldSz cx=\"" + std::to_string(kSlideWidth) + "\" cy=\"" + std::to_string(kSlideHeight) + "\"/>" +
         "<p:notesSz cx=\"6858000\" cy=\"9144000\"/></p:presentation>";
}

// The ids here are the ones presentation() refers to: rId1 and rId2 for the masters, rId7 onwards
// for slides. Adding a fixed entry shifts the slide ids, so the 6 must then change in both
// functions.
std::vector<Relationship> presentation_rels(size_t slide_count) {
  std::vector<Relationship> rels = {{"rId1", "slideMaster", "slideMasters/slideMaster1.xml"},
                                    {"rId2", "notesMaster", "notesMasters/notesMaster1.xml"},
                                    {"rId3", "theme", "theme/theme1.xml"},
                                    {"rId4", "presProps", "presProps.xml"},
                                    {"rId5", "viewProps", "viewProps.xml"},
                                    {"rId6", "tableStyles", "tableStyles.xml"}};
  for (size_t n = 1; n <= slide_count; ++n) {
    rels.push_back({"rId" + std::to_string(6 + n), "slide", "slides/slide" + std::to_string(n) + ".xml"});
  }
  return rels;
}

std::string presentation_properties() {
  return std::string(kXmlHead) + "<p:presentationPr" + kNamespaces + "/>";
}
std::string view_properties() {
  return std::string(kXmlHead) + "<p:viewPr" + kNamespaces +
         "><p:normalViewPr><p:restoredLeft sz=\"15620\"/><p:restoredTop sz=\"94660\"/></p:normalViewPr></p:viewPr>";
}
// Defines no styles of its own and only names the default table style by its id.
std::string table_styles() {
  return std::string(kXmlHead) +
         "<a:tblStyleLst xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
         " def=\"{5C22544A-7EE6-4342-B048-85BDC9FD1C3A}\"/>";
}

// Colours, fonts and the three-of-each style lists a theme must carry.
std::string theme(const std::string& name) {
  const auto srgb = [](const char* slot, const char* rgb) {
    return std::string("<a:") + slot + "><a:srgbClr val=\"" + rgb + "\"/></a:" + slot + ">";
  };
  // phClr is the theme's placeholder colour: it is replaced by the colour of whatever shape refers
  // to the style.
  const std::string fill = "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>";
  const std::string line = "<a:ln w=\"9525\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill></a:ln>";
  const std::string effect = "<a:effectStyle><a:effectLst/></a:effectStyle>";
  return std::string(kXmlHead) +
         "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"" + name + "\">"
         "<a:themeElements><a:clrScheme name=\"KELT\">"
         "<a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
         "<a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1>" +
         srgb("dk2", "1F2937") + srgb("lt2", "E5E7EB") + srgb("accent1", "2563EB") + srgb("accent2", "DB2777") +
         srgb("accent3", "059669") + srgb("accent4", "D97706") + srgb("accent5", "7C3AED") +
         srgb("accent6", "0891B2") + srgb("hlink", "1D4ED8") + srgb("folHlink", "6D28D9") +
         "</a:clrScheme><a:fontScheme name=\"KELT\">"
         "<a:majorFont><a:latin typeface=\"Calibri Light\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/></a:majorFont>"
         "<a:minorFont><a:latin typeface=\"Calibri\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/></a:minorFont>"
         "</a:fontScheme><a:fmtScheme name=\"KELT\">"
         "<a:fillStyleLst>" + fill + fill + fill + "</a:fillStyleLst>"
         "<a:lnStyleLst>" + line + line + line + "</a:lnStyleLst>"
         "<a:effectStyleLst>" + effect + effect + effect + "</a:effectStyleLst>"
         "<a:bgFillStyleLst>" + fill + fill + fill + "</a:bgFillStyleLst>"
         "</a:fmtScheme></a:themeElements><a:objectDefaults/><a:extraClrSchemeLst/></a:theme>";
}

// Ties the logical colours to theme slots, so bg1 in the masters' backgrounds means lt1 (white)
// and tx1 in their text styles means dk1 (black). Both masters carry this map, and slides, layout
// and notes inherit it through masterClrMapping.
constexpr const char* kColorMap =
    "<p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" accent2=\"accent2\""
    " accent3=\"accent3\" accent4=\"accent4\" accent5=\"accent5\" accent6=\"accent6\" hlink=\"hlink\""
    " folHlink=\"folHlink\"/>";

// Offset and size in EMU, 914400 to the inch.
struct Box {
  long x, y, cx, cy;
};

// One shape of a shape tree: a placeholder, optionally placed, optionally holding paragraphs.
std::string placeholder(int id, const std::string& name, const std::string& ph, const Box* box,
                        const std::string* paragraphs) {
  // Left empty when there is no box; the shape then inherits its place from the placeholder with
  // the same type or index in the layout or master.
  std::string geometry;
  if (box) {
    geometry = "<a:xfrm><a:off x=\"" + std::to_string(box->x) + "\" y=\"" + std::to_string(box->y) +
               "\"/><a:ext cx=\"" + std::to_string(box->cx) + "\" cy=\"" + std::to_string(box->cy) +
               "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>";
  }
  // The name and the ph element are inserted raw, so callers pass fixed markup here, never text
  // from the deck. Shape ids must be unique within one tree.
  std::string xml = "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"" + name +
                    "\"/><p:cNvSpPr><a:spLocks noGrp=\"1\"/></p:cNvSpPr><p:nvPr>" + ph +
                    "</p:nvPr></p:nvSpPr><p:spPr>" + geometry + "</p:spPr>";
  // Without paragraphs the text body is left out altogether, as for the slide image on notes
  // pages, which holds no text.
  if (paragraphs) xml += "<p:txBody><a:bodyPr/><a:lstStyle/>" + *paragraphs + "</p:txBody>";
  return xml + "</p:sp>";
}

// The tree's own group takes shape id 1, which is why the placeholders inside it are numbered from
// 2.
std::string shape_tree(const std::string& shapes) {
  return "<p:spTree><p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr>"
         "<p:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/><a:chOff x=\"0\" y=\"0\"/>"
         "<a:chExt cx=\"0\" cy=\"0\"/></a:xfrm></p:grpSpPr>" +
         shapes + "</p:spTree>";
}

// A text body must hold at least one paragraph, so placeholders without text use this one.
const std::string kEmptyParagraph = "<a:p><a:endParaRPr lang=\"es-ES\"/></a:p>";

// One paragraph; line breaks inside the text stay line breaks on the slide.
std::string paragraph(std::string_view text, const std::string& properties = "") {
  std::string runs;
  size_t start = 0;
  // Each newline becomes a break and an empty line adds no run: "a\n\nb" gives run a, two breaks,
  // run b. After a trailing newline, start equals the size, which substr accepts as an empty
  // piece.
  while (true) {
    const auto end = text.find('\n', start);
    const auto line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!line.empty()) runs += "<a:r><a:rPr lang=\"es-ES\" dirty=\"0\"/><a:t>" + xml_text(line) + "</a:t></a:r>";
    if (end == std::string_view::npos) break;
    runs += "<a:br><a:rPr lang=\"es-ES\"/></a:br>";
    start = end + 1;
  }
  // The schema fixes this order: paragraph properties first, then runs and breaks, then the
  // end-of-paragraph properties.
  return "<a:p>" + properties + runs + "<a:endParaRPr lang=\"es-ES\"/></a:p>";
}

// Left margin, width and right margin add up to the slide width: 838200 + 10515600 + 838200 =
// 12192000. The title ends at 1690688, above the body's start at 1825625.
const Box kTitleBox{838200, 365125, 10515600, 1325563};
const Box kBodyBox{838200, 1825625, 10515600, 4351338};

// The first outline level of one of the master's text styles; no bullet means no hanging indent.
std::string text_style(const char* tag, long size, const char* font, const std::string& bullet) {
  // The negative indent pulls the bullet back to the left edge while wrapped lines stay at the
  // margin, aligned with the text. Sizes are in hundredths of a point, so 4400 is 44 pt.
  return std::string("<p:") + tag + "><a:lvl1pPr marL=\"" + (bullet.empty() ? "0" : "342900") + "\" indent=\"" +
         (bullet.empty() ? "0" : "-342900") + "\">" + (bullet.empty() ? "<a:buNone/>" : bullet) +
         "<a:defRPr sz=\"" + std::to_string(size) +
         "\"><a:solidFill><a:schemeClr val=\"tx1\"/></a:solidFill><a:latin typeface=\"" + font +
         "\"/></a:defRPr></a:lvl1pPr></p:" + tag + ">";
}

// The source of the inherited look: its two boxes and its text styles reach the slides through the
// layout. The layout's id continues from the master's id in presentation(), since the two kinds
// share one number range and must not collide. The layout's rId1 is resolved by the relationships
// written in package_parts.
std::string slide_master() {
  const std::string bullet = "<a:buFont typeface=\"Arial\"/><a:buChar char=\"&#8226;\"/>";
  return std::string(kXmlHead) + "<p:sldMaster" + kNamespaces + "><p:cSld>" +
         "<p:bg><p:bgRef idx=\"1001\"><a:schemeClr val=\"bg1\"/></p:bgRef></p:bg>" +
         shape_tree(placeholder(2, "Título", "<p:ph type=\"title\"/>", &kTitleBox, &kEmptyParagraph) +
                    placeholder(3, "Texto", "<p:ph type=\"body\" idx=\"1\"/>", &kBodyBox, &kEmptyParagraph)) +
         "</p:cSld>" + kColorMap +
         "<p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/></p:sldLayoutIdLst><p:txStyles>" +
         text_style("titleStyle", 4400, "+mj-lt", "") + text_style("bodyStyle", 2800, "+mn-lt", bullet) +
         text_style("otherStyle", 1800, "+mn-lt", "") + "</p:txStyles></p:sldMaster>";
}

// Gives no boxes, so both placeholders fall back to the master's. The content placeholder's idx 1
// is the key that content_slide repeats to be matched with it.
std::string slide_layout() {
  return std::string(kXmlHead) + "<p:sldLayout" + kNamespaces + " type=\"obj\" preserve=\"1\">" +
         "<p:cSld name=\"Título y objetos\">" +
         shape_tree(placeholder(2, "Título", "<p:ph type=\"title\"/>", nullptr, &kEmptyParagraph) +
                    placeholder(3, "Contenido", "<p:ph idx=\"1\"/>", nullptr, &kEmptyParagraph)) +
         "</p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sldLayout>";
}

// The opening slide: the deck's title across the middle.
std::string title_slide(const std::string& title) {
  // This slide uses the same layout as the others, whose title sits at the top, so it needs its
  // own box and centred alignment to override what it would inherit.
  const Box middle{838200, 2130425, 10515600, 1470025};
  const std::string text = paragraph(title, "<a:pPr algn=\"ctr\"/>");
  return std::string(kXmlHead) + "<p:sld" + kNamespaces + "><p:cSld>" +
         shape_tree(placeholder(2, "Título", "<p:ph type=\"title\"/>", &middle, &text)) +
         "</p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>";
}

std::string content_slide(const DeckSlide& slide) {
  const std::string title = paragraph(slide.title);
  std::string shapes = placeholder(2, "Título", "<p:ph type=\"title\"/>", nullptr, &title);
  // With no bullets the content placeholder is omitted, since an empty string of paragraphs would
  // leave a text body without the paragraph it requires. Each bullet is one paragraph, and a
  // newline inside it stays within the same bullet.
  if (!slide.bullets.empty()) {
    std::string bullets;
    for (const auto& bullet : slide.bullets) bullets += paragraph(bullet);
    shapes += placeholder(3, "Contenido", "<p:ph idx=\"1\"/>", nullptr, &bullets);
  }
  return std::string(kXmlHead) + "<p:sld" + kNamespaces + "><p:cSld>" + shape_tree(shapes) +
         "</p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>";
}

// Placed on the portrait notes page of 6858000 by 9144000 that presentation() declares. The image
// is centred: 1143000 + 4572000 + 1143000 = 6858000. It ends at 4114800, above the notes text that
// starts at 4343400.
const Box kNotesImageBox{1143000, 685800, 4572000, 3429000};
const Box kNotesBodyBox{685800, 4343400, 5486400, 4114800};

// Placeholder indexes 2 and 3 are repeated in notes_slide, whose shapes carry no boxes and take
// them from here.
std::string notes_master() {
  return std::string(kXmlHead) + "<p:notesMaster" + kNamespaces + "><p:cSld>" +
         "<p:bg><p:bgRef idx=\"1001\"><a:schemeClr val=\"bg1\"/></p:bgRef></p:bg>" +
         shape_tree(placeholder(2, "Imagen de diapositiva", "<p:ph type=\"sldImg\" idx=\"2\"/>", &kNotesImageBox,
                                nullptr) +
                    placeholder(3, "Notas", "<p:ph type=\"body\" idx=\"3\"/>", &kNotesBodyBox, &kEmptyParagraph)) +
         "</p:cSld>" + kColorMap + "<p:notesStyle>" +
         "<a:lvl1pPr marL=\"0\"><a:defRPr sz=\"1200\"><a:solidFill><a:schemeClr val=\"tx1\"/></a:solidFill>"
         "<a:latin typeface=\"+mn-lt\"/></a:defRPr></a:lvl1pPr></p:notesStyle></p:notesMaster>";
}

// Speaker notes, one paragraph per line.
std::string notes_slide(const std::string& notes) {
  std::string paragraphs;
  size_t start = 0;
  // The "<=" lets empty notes run the loop once, giving the one paragraph the text body needs. For
  // the same reason "a\n" gives two paragraphs, the second one empty.
  while (start <= notes.size()) {
    // The minimum turns "no newline found" (npos) into the end of the text; start then moves past
    // the size and the loop ends.
    const auto end = std::min(notes.find('\n', start), notes.size());
    paragraphs += paragraph(std::string_view(notes).substr(start, end - start));
    start = end + 1;
  }
  return std::string(kXmlHead) + "<p:notes" + kNamespaces + "><p:cSld>" +
         shape_tree(placeholder(2, "Imagen de diapositiva", "<p:ph type=\"sldImg\" idx=\"2\"/>", nullptr, nullptr) +
                    placeholder(3, "Notas", "<p:ph type=\"body\" idx=\"3\"/>", nullptr, &paragraphs)) +
         "</p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:notes>";
}

// Builds the whole package as path and content pairs. The count is one more than the deck's
// entries because of the title slide, so a deck with 3 entries has 4 slides and an empty deck
// still has one.
std::vector<Part> package_parts(const Deck& deck) {
  const size_t count = deck.slides.size() + 1;
  std::vector<Part> parts = {
      {"[Content_Types].xml", content_types(count)},
      {"_rels/.rels",
       relationships({{"rId1", "officeDocument", "ppt/presentation.xml"},
                      {"rId2", "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
                       "docProps/core.xml"},
                      {"rId3", "extended-properties", "docProps/app.xml"}})},
      {"docProps/core.xml", doc_props_core(deck.title)},
      {"docProps/app.xml", doc_props_app(count)},
      {"ppt/presentation.xml", presentation(count)},
      {"ppt/_rels/presentation.xml.rels", relationships(presentation_rels(count))},
      {"ppt/presProps.xml", presentation_properties()},
      {"ppt/viewProps.xml", view_properties()},
      {"ppt/tableStyles.xml", table_styles()},
      {"ppt/theme/theme1.xml", theme("KELT")},
      {"ppt/theme/theme2.xml", theme("KELT notas")},
      {"ppt/slideMasters/slideMaster1.xml", slide_master()},
      {"ppt/slideLayouts/slideLayout1.xml", slide_layout()},
      {"ppt/notesMasters/notesMaster1.xml", notes_master()},
  };
  // Adds a part together with its relationships, so a slide or notes page cannot be listed without
  // its links.
  const auto add_with_rels = [&](const std::string& name, std::string xml, const std::vector<Relationship>& rels) {
    parts.push_back({name, std::move(xml)});
    parts.push_back({rels_name(name), relationships(rels)});
  };
  // Master and layout must point at each other. The layout is rId1 here because the master's
  // layout list refers to it by that id.
  parts.push_back({rels_name("ppt/slideMasters/slideMaster1.xml"),
                   relationships({{"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"},
                                  {"rId2", "theme", "../theme/theme1.xml"}})});
  parts.push_back({rels_name("ppt/slideLayouts/slideLayout1.xml"),
                   relationships({{"rId1", "slideMaster", "../slideMasters/slideMaster1.xml"}})});
  // The notes master has a theme part of its own, separate from the slide master's theme1.
  parts.push_back({rels_name("ppt/notesMasters/notesMaster1.xml"),
                   relationships({{"rId1", "theme", "../theme/theme2.xml"}})});
  // Slide 1 is the title slide, so slide n shows entry n - 2: slide 2 shows deck.slides[0]. The
  // check on "opening" keeps that index from wrapping. Each slide and its notes page link to each
  // other under the same number.
  for (size_t n = 1; n <= count; ++n) {
    const std::string number = std::to_string(n);
    const bool opening = n == 1;
    add_with_rels("ppt/slides/slide" + number + ".xml",
                  opening ? title_slide(deck.title) : content_slide(deck.slides[n - 2]),
                  {{"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"},
                   {"rId2", "notesSlide", "../notesSlides/notesSlide" + number + ".xml"}});
    add_with_rels("ppt/notesSlides/notesSlide" + number + ".xml",
                  notes_slide(opening ? std::string() : deck.slides[n - 2].speaker_notes),
                  {{"rId1", "notesMaster", "../notesMasters/notesMaster1.xml"},
                   {"rId2", "slide", "../slides/slide" + number + ".xml"}});
  }
  return parts;
}

// Drops an unfinished archive without writing it, for the paths that return early. It must not run
// after a successful zip_close, which frees the archive itself.
struct ZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
// Gives up one reference; libzip destroys the source when the last one is gone.
struct SourceFreer {
  void operator()(zip_source_t* source) const { zip_source_free(source); }
};

// Builds the message before releasing the error, because the text from libzip may belong to it.
// The error is finished afterwards, so callers return at once and don't use it again.
std::string zip_failure(const char* what, zip_error_t* error) {
  std::string message = std::string("pptx: ") + what + ": " + zip_error_strerror(error);
  zip_error_fini(error);
  return message;
}

}  // namespace

// Decodes one UTF-8 sequence at a time, checks it, and copies its original bytes or an entity.
// Quotes are escaped as well, so the result also fits inside an attribute.
std::string xml_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The leading bits give the sequence length: C3 means 2, E2 means 3, F0 means 4. A
    // continuation byte in lead position gives 0.
    const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) {  // a stray byte of broken UTF-8
      ++i;
      continue;
    }
    // The mask keeps the lead's payload: 0x1F for two bytes, 0x0F for three, 0x07 for four. For é,
    // C3 A9, that is 3, then 3 * 64 + 0x29 = 0xE9.
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    bool whole = true;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      whole = whole && (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    // The smallest code that needs each length, indexed by length. C0 AF decodes to 0x2F, below
    // 0x80, and is rejected as an overlong form.
    const char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool allowed = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                         (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
    // Only the lead byte is skipped, so a good character right after it survives: in C3 41 the C3
    // goes and the "A" stays.
    if (!whole || (length > 1 && code < shortest[length])) {
      ++i;
      continue;
    }
    // A well-formed but forbidden character, such as a control code or an encoded surrogate, is
    // left out whole, since i still advances by the full length.
    if (allowed) {
      switch (code) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        case '\r': break;  // line ends are "\n" on slides
        default: out.append(text.substr(i, length));
      }
    }
    i += length;
  }
  return out;
}

kelt::Expected<std::string> write_pptx(const Deck& deck) {
  // libzip reads each part's bytes only at close, so they must outlive the archive.
  const std::vector<Part> parts = package_parts(deck);

  zip_error_t error;
  zip_error_init(&error);
  // An empty source that libzip grows as it writes. It is declared before the archive so that on
  // every return the archive is dropped first.
  std::unique_ptr<zip_source_t, SourceFreer> memory(zip_source_buffer_create(nullptr, 0, 0, &error));
  if (!memory) return kelt::fail(zip_failure("buffer", &error));
  // On success the archive takes over the source reference passed in; on failure it remains ours
  // and is freed on return.
  std::unique_ptr<zip_t, ZipCloser> archive(zip_open_from_source(memory.get(), ZIP_TRUNCATE, &error));
  if (!archive) return kelt::fail(zip_failure("open", &error));
  zip_source_keep(memory.get());  // the archive takes a reference; ours reads the result back

  for (const auto& part : parts) {
    // The final 0 tells libzip not to free the data, which belongs to the part's string.
    zip_source_t* source = zip_source_buffer(archive.get(), part.xml.data(), part.xml.size(), 0);
    // Adding hands the source to the archive only on success, so after a failure it has to be
    // freed here.
    if (!source || zip_file_add(archive.get(), part.name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
      if (source) zip_source_free(source);
      return kelt::fail("pptx: add " + part.name + ": " + zip_strerror(archive.get()));
    }
  }
  // The archive is written into the buffer here. If that fails the archive still exists, and its
  // deleter discards it.
  if (zip_close(archive.get()) < 0) return kelt::fail(std::string("pptx: close: ") + zip_strerror(archive.get()));
  // The successful close has already freed the archive, so the pointer is let go without running
  // the deleter.
  archive.release();

  zip_stat_t stat;
  // The size may be used only when its flag is set in the result. Opening the source starts
  // reading at its first byte.
  if (zip_source_stat(memory.get(), &stat) < 0 || !(stat.valid & ZIP_STAT_SIZE) || zip_source_open(memory.get()) < 0) {
    return kelt::fail("pptx: cannot read the archive back");
  }
  std::string bytes(stat.size, '\0');
  const auto read = zip_source_read(memory.get(), bytes.data(), bytes.size());
  zip_source_close(memory.get());
  // A negative result is a read error; any other count that differs from the size would leave zero
  // bytes at the end of the file, so both are failures.
  if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size) return kelt::fail("pptx: short read of the archive");
  return bytes;
}

}  // namespace companion
