// The one style sheet of every report page, inline in its <head>.
#pragma once

#include <string_view>

namespace html {

// Colours are custom properties, set once for the light scheme and once for
// the dark one, so that the SVG pictures follow the reader's scheme too.
// One accent colour for data and one warning colour; the warning is always
// doubled by a symbol, a word or a hatched pattern.
inline constexpr std::string_view kStyleSheet = R"css(
:root{color-scheme:light dark;--bg:#fff;--fg:#1c2127;--muted:#5a6570;--line:#9aa4ad;--grid:#e3e7eb;
--accent:#1f66a8;--band:rgba(90,101,112,.16);--envelope:rgba(31,102,168,.3);--warn:#b4261c;
--warn-soft:rgba(180,38,28,.16);--good:#1c7a3c}
@media (prefers-color-scheme:dark){:root{--bg:#14181c;--fg:#e2e6ea;--muted:#9ba6b1;--line:#66717c;
--grid:#2b3239;--accent:#72b6ef;--band:rgba(155,166,177,.18);--envelope:rgba(114,182,239,.34);
--warn:#ff8f80;--warn-soft:rgba(255,143,128,.2);--good:#72d18f}}
*{box-sizing:border-box}
body{margin:0 auto;max-width:76rem;padding:1.25rem 1.5rem 3rem;background:var(--bg);color:var(--fg);
font:15px/1.45 system-ui,-apple-system,"Segoe UI",Roboto,"Noto Sans","WenQuanYi Micro Hei",sans-serif;
font-variant-numeric:tabular-nums}
h1{font-size:1.45rem;margin:0 0 .2rem}
h2{font-size:1.1rem;margin:2.2rem 0 .8rem;padding-bottom:.3rem;border-bottom:1px solid var(--grid)}
p{margin:.4rem 0}
.subtitle,.note{color:var(--muted)}
.note{font-size:.88rem}
figure{margin:1.2rem 0 2rem;display:grid;grid-template-columns:minmax(0,3fr) minmax(15rem,2fr);
gap:.8rem 1.6rem;align-items:start}
figcaption{grid-column:1/-1;font-weight:600}
figure.stacked{grid-template-columns:minmax(0,1fr)}
figure.stacked svg.chart{max-width:48rem}
.plot,.numbers{overflow-x:auto;min-width:0}
svg.chart{display:block;width:100%;height:auto;max-width:35rem}
svg.chart text{fill:var(--fg);font-size:13px;font-family:inherit;paint-order:stroke;stroke:var(--bg);
stroke-width:3px;stroke-linejoin:round}
svg.chart text.muted{fill:var(--muted)}
svg.chart text.warn{fill:var(--warn);font-weight:600}
.axis{stroke:var(--line);stroke-width:1;fill:none}
.grid{stroke:var(--grid);stroke-width:1;fill:none}
.series{stroke:var(--accent);stroke-width:1.4;fill:none}
.dots{fill:var(--accent)}
.band{fill:var(--band)}
.envelope{fill:var(--envelope)}
.median{stroke:var(--fg);stroke-width:1.2;stroke-dasharray:6 4;fill:none}
.bar{fill:var(--accent)}
.whisker{stroke:var(--fg);stroke-width:1.2;fill:none}
.hatch-ground{fill:var(--warn-soft)}
.hatch-line{stroke:var(--warn);stroke-width:1.6}
.outline-warn{stroke:var(--warn);stroke-width:1.2;fill:none}
.mark-warn{stroke:var(--warn);stroke-width:1.6;fill:var(--bg)}
.mark{fill:var(--accent);fill-opacity:.55;stroke:var(--accent);stroke-width:1}
.mark-strong{fill:var(--fg);stroke:var(--bg);stroke-width:1}
table{border-collapse:collapse;width:100%;font-size:.88rem}
caption{text-align:left;font-weight:600;padding:0 0 .3rem}
th,td{padding:.18rem .5rem;border-bottom:1px solid var(--grid);text-align:left;vertical-align:top}
th{color:var(--muted);font-weight:600}
.num{text-align:right;white-space:nowrap}
.whole{white-space:nowrap}
details{margin-top:.4rem}
summary{cursor:pointer;color:var(--muted);font-size:.88rem}
.verdict{font-size:1.05rem;font-weight:600;margin:.3rem 0}
.verdict .symbol{display:inline-block;width:1.3em}
.tone-good{color:var(--good)}
.tone-warning{color:var(--warn)}
ul.reasons{margin:.2rem 0 .8rem;padding-left:1.8rem}
@media (max-width:44rem){body{padding:.8rem .8rem 2rem}figure{grid-template-columns:minmax(0,1fr)}
svg.chart{min-width:28rem}figure.stacked svg.chart{min-width:40rem}}
@page{size:A4;margin:14mm}
@media print{:root{--bg:#fff;--fg:#000;--muted:#444;--line:#777;--grid:#ccc;--accent:#1f66a8;
--band:rgba(90,101,112,.16);--envelope:rgba(31,102,168,.3);--warn:#b4261c;--warn-soft:rgba(180,38,28,.16);
--good:#1c7a3c}
body{max-width:none;padding:0;font-size:10pt}
figure{grid-template-columns:minmax(0,3fr) minmax(0,2fr);break-inside:avoid}
figure.stacked{grid-template-columns:minmax(0,1fr)}
svg.chart{min-width:0}
h2{break-after:avoid}
tr{break-inside:avoid}}
)css";

// The sheet is appended unescaped inside <style>, and an HTML parser ends that raw text element at
// the first "</style". Rejecting any "</" at compile time keeps the sheet from ever closing its
// element early, which would let the rest of it be read as markup. The check sees only this
// literal, so a change that adds such a sequence, even inside a CSS comment or string, stops the
// build instead of breaking the page.
static_assert(kStyleSheet.find("</") == std::string_view::npos,
              "the style sheet must not end its own <style> element");

}  // namespace html
