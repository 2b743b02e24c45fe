// Slide decks: the .pptx the service answers, checked part by part and opened by LibreOffice.
#include <gtest/gtest.h>
#include <zip.h>

#include <map>

#include "../../tests/support/env_override.h"
#include "../../tests/support/process.h"
#include "ppt_writer.h"
#include "service_harness.h"

namespace companion::testing {
namespace {

using kelt::test::run_command;
using kelt::test::shell_quote;

constexpr const char* kPptxType = "application/vnd.openxmlformats-officedocument.presentationml.presentation";

class SlideDecks : public ::testing::Test {
 protected:
  TempDir dir;
  Service service{dir.path() / "data"};
  std::string token = service.sign_up("ana@example.com");
};

// Every entry of a zip archive held in memory, by name.
std::map<std::string, std::string> unzip(const std::string& bytes) {
  std::map<std::string, std::string> entries;
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
  if (!archive) {
    ADD_FAILURE() << "not a zip archive: " << zip_error_strerror(&error);
    if (source) zip_source_free(source);
    zip_error_fini(&error);
    return entries;
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(archive, i, 0, &stat);
    std::string content(stat.size, '\0');
    zip_file_t* file = zip_fopen_index(archive, i, 0);
    EXPECT_EQ(zip_fread(file, content.data(), content.size()), static_cast<zip_int64_t>(stat.size)) << stat.name;
    zip_fclose(file);
    entries[stat.name] = std::move(content);
  }
  zip_discard(archive);
  return entries;
}

TEST_F(SlideDecks, DeckWithHostileTextOpensInImpress) {
  const std::string title = "Plan <b> & \"quoted\" 'single' ñandú 🚀";
  const Json deck = {
      {"title", title},
      {"slides",
       Json::array({{{"title", "Riesgos <b> & co"},
                     {"bullets", Json::array({"\"quoted\" & 'single'", "ñandú 🚀 corre", "x < y > z"})},
                     {"speakerNotes", "Recuerda <b> & \"quoted\" 'single' ñandú 🚀"}},
                    {{"title", "Cierre 'single'"}, {"bullets", Json::array({"Gracias & adiós"})}},
                    {{"title", "Línea\u0001 oculta\u0007"}, {"speakerNotes", "uno\ndos"}}})}};
  auto answer = service.post("/api/generate/ppt", deck, token);
  ASSERT_EQ(answer.status, 200) << answer.text;
  EXPECT_EQ(answer.header("Content-Type"), kPptxType);
  EXPECT_EQ(answer.header("Content-Disposition"), "attachment; filename=\"Plan_b_quoted_single_and.pptx\"");
  ASSERT_TRUE(answer.text.starts_with("PK"));

  const auto parts = unzip(answer.text);
  for (const char* name : {"[Content_Types].xml", "_rels/.rels", "docProps/core.xml", "docProps/app.xml",
                           "ppt/presentation.xml", "ppt/_rels/presentation.xml.rels",
                           "ppt/slideMasters/slideMaster1.xml", "ppt/slideLayouts/slideLayout1.xml",
                           "ppt/notesMasters/notesMaster1.xml", "ppt/theme/theme1.xml", "ppt/theme/theme2.xml"}) {
    EXPECT_TRUE(parts.contains(name)) << name;
  }
  for (int n = 1; n <= 4; ++n) {  // the title slide, then one per entry
    const std::string number = std::to_string(n);
    EXPECT_TRUE(parts.contains("ppt/slides/slide" + number + ".xml")) << n;
    EXPECT_TRUE(parts.contains("ppt/notesSlides/notesSlide" + number + ".xml")) << n;
    ASSERT_TRUE(parts.contains("ppt/slides/_rels/slide" + number + ".xml.rels")) << n;
    EXPECT_NE(parts.at("ppt/slides/_rels/slide" + number + ".xml.rels").find("../notesSlides/notesSlide" + number + ".xml"),
              std::string::npos);
    EXPECT_NE(parts.at("[Content_Types].xml").find("/ppt/notesSlides/notesSlide" + number + ".xml"), std::string::npos);
  }
  EXPECT_FALSE(parts.contains("ppt/slides/slide5.xml"));
  EXPECT_NE(parts.at("ppt/notesSlides/notesSlide2.xml")
                .find("<a:t>Recuerda &lt;b&gt; &amp; &quot;quoted&quot; &apos;single&apos; ñandú 🚀</a:t>"),
            std::string::npos)
      << parts.at("ppt/notesSlides/notesSlide2.xml");
  EXPECT_NE(parts.at("ppt/slides/slide1.xml").find("Plan &lt;b&gt; &amp;"), std::string::npos);
  EXPECT_NE(parts.at("docProps/core.xml").find("<dc:title>Plan &lt;b&gt;"), std::string::npos);
  EXPECT_NE(parts.at("ppt/slides/slide4.xml").find("<a:t>Línea oculta</a:t>"), std::string::npos)
      << "control characters are dropped";

  ASSERT_TRUE(run_command("command -v soffice").ok()) << "soffice is missing: install libreoffice-impress (scripts/deps.sh)";
  ASSERT_TRUE(run_command("command -v pdftotext").ok()) << "pdftotext is missing: install poppler-utils (scripts/deps.sh)";
  TempDir office("kelt-pptx");
  const auto pptx = office.write("deck.pptx", answer.text);
  const auto converted = run_command(
      "cd " + shell_quote(office.str()) + " && HOME=" + shell_quote(office.str()) +
      " timeout 120 soffice -env:UserInstallation=file://" + office.str() + "/profile --headless --convert-to pdf --outdir " +
      shell_quote(office.str()) + " " + shell_quote(pptx.string()) + " 2>&1");
  ASSERT_TRUE(converted.ok()) << "soffice failed (" << converted.status << "): " << converted.out;
  const auto text = run_command("pdftotext " + shell_quote((office / "deck.pdf").string()) + " - 2>&1");
  ASSERT_TRUE(text.ok()) << "no PDF from soffice: " << converted.out << text.out;
  // pdftotext places words by position: a wrapped title breaks its line, narrow glyphs lose
  // their spaces. The characters themselves must all be there.
  const auto squeezed = [](std::string_view in) {
    std::string out;
    for (char c : in) {
      if (c != ' ' && c != '\n' && c != '\f' && c != '\t') out += c;
    }
    return out;
  };
  const std::string words = squeezed(text.out);
  for (const char* expected : {"Plan <b> & \"quoted\" 'single' ñandú", "Riesgos <b> & co", "\"quoted\" & 'single'",
                               "ñandú", "corre", "x < y > z", "Cierre 'single'", "Gracias & adiós", "Línea oculta"}) {
    EXPECT_NE(words.find(squeezed(expected)), std::string::npos) << expected << "\n--- PDF text:\n" << text.out;
  }
}

TEST_F(SlideDecks, RejectsBadDecks) {
  const Json slide = {{"title", "Uno"}, {"bullets", Json::array({"a"})}};
  const auto slides = [](size_t count, const Json& one) { return Json(std::vector<Json>(count, one)); };
  struct Case {
    const char* what;
    Json body;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"no title", {{"slides", slides(1, slide)}}, "Falta el título (\"title\") de la presentación."},
      {"blank title", {{"title", " \n"}, {"slides", slides(1, slide)}}, "Falta el título (\"title\") de la presentación."},
      {"long title", {{"title", std::string(301, 'x')}, {"slides", slides(1, slide)}},
       "El título de la presentación supera los 300 caracteres."},
      {"slides not a list", {{"title", "T"}, {"slides", "uno"}}, "Las diapositivas (\"slides\") deben ser una lista."},
      {"no slides", {{"title", "T"}, {"slides", Json::array()}}, "La presentación debe tener entre 1 y 100 diapositivas."},
      {"too many slides", {{"title", "T"}, {"slides", slides(101, slide)}},
       "La presentación debe tener entre 1 y 100 diapositivas."},
      {"slide not an object", {{"title", "T"}, {"slides", Json::array({slide, 3})}}, "La diapositiva 2 debe ser un objeto."},
      {"bullet too long", {{"title", "T"}, {"slides", slides(1, {{"title", "U"}, {"bullets", {std::string(1001, 'x')}}})}},
       "Un punto de la diapositiva 1 supera los 1000 caracteres."},
      {"too many bullets", {{"title", "T"}, {"slides", slides(1, {{"title", "U"}, {"bullets", slides(21, "b")}})}},
       "Hay más de 20 puntos en la diapositiva 1."},
      {"bullet not text", {{"title", "T"}, {"slides", slides(1, {{"title", "U"}, {"bullets", {1}}})}},
       "Cada punto de la diapositiva 1 debe ser texto."},
      {"notes too long", {{"title", "T"}, {"slides", slides(1, {{"title", "U"}, {"speakerNotes", std::string(10001, 'n')}})}},
       "Las notas de la diapositiva 1 superan los 10000 caracteres."},
      {"body over 1 MiB", {{"title", "T"}, {"slides", slides(1, slide)}, {"padding", std::string(1100 * 1024, 'p')}},
       "El cuerpo de la petición es demasiado grande."},
  };
  for (const auto& c : cases) {
    auto answer = service.post("/api/generate/ppt", c.body, token);
    EXPECT_EQ(answer.status, 400) << c.what;
    EXPECT_EQ(answer.body.value("error", ""), c.error) << c.what;
  }
  // The limits themselves are allowed: 300-character titles in any script, 20 bullets of 1000.
  std::string enes;
  for (int i = 0; i < 150; ++i) enes += "ñ";
  Json at_limits = {{"title", std::string(150, 'x') + enes}, {"slides", slides(99, slide)}};
  at_limits["slides"].push_back({{"title", enes + enes}, {"bullets", slides(20, std::string(1000, 'b'))}});
  auto accepted = service.post("/api/generate/ppt", at_limits, token);
  EXPECT_EQ(accepted.status, 200) << accepted.text.substr(0, 200);

  auto anonymous = service.post("/api/generate/ppt", {{"title", "T"}, {"slides", slides(1, slide)}});
  EXPECT_EQ(anonymous.status, 401);
}

TEST_F(SlideDecks, FileNameFromTitle) {
  struct Case {
    std::string title, file;
  };
  for (const auto& c : std::vector<Case>{{"Informe Q3-2024", "Informe_Q3-2024.pptx"},
                                         {"  plan_v2  ", "plan_v2.pptx"},
                                         {"🚀 ¿?", "presentacion.pptx"},
                                         {"../../etc/passwd", "etc_passwd.pptx"},
                                         {std::string(200, 'a'), std::string(80, 'a') + ".pptx"}}) {
    auto answer = service.post("/api/generate/ppt", {{"title", c.title}, {"slides", Json::array({Json{{"title", "U"}}})}}, token);
    ASSERT_EQ(answer.status, 200) << c.title << answer.text;
    EXPECT_EQ(answer.header("Content-Disposition"), "attachment; filename=\"" + c.file + "\"") << c.title;
  }
}

TEST(XmlText, EscapesAndDropsWhatXmlForbids) {
  struct Case {
    std::string in, out;
  };
  for (const auto& c : std::vector<Case>{{"a & b < c > d \"e\" 'f'", "a &amp; b &lt; c &gt; d &quot;e&quot; &apos;f&apos;"},
                                         {"tab\tline\nend", "tab\tline\nend"},
                                         {"win\r\nline", "win\nline"},
                                         {std::string("nul\0bell\x07" "esc\x1b.", 14), "nulbellesc."},
                                         {"ñandú 🚀 日本", "ñandú 🚀 日本"},
                                         {"broken \xC3 utf\xFF-8 \xE2\x82", "broken  utf-8 "},
                                         {"overlong \xC0\xAF", "overlong "},
                                         {"noncharacter \xEF\xBF\xBE", "noncharacter "}}) {
    EXPECT_EQ(xml_text(c.in), c.out) << c.in;
  }
}

}  // namespace
}  // namespace companion::testing
