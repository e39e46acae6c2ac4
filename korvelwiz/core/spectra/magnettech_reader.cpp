// The XML export of the benchtop (Magnettech) spectrometers. Each recorded
// quantity is a <Curve> element whose YType attribute names it
// ("MW_Absorption" the first-derivative signal, "BField" the field,
// "MW_Frequency" the microwave frequency) and whose text is the base64 of
// little-endian float64 samples; a curve's sample k was taken at
// XOffset + XSlope * k (time), and its value is YOffset + YSlope * sample.
// The field and the signal are sampled on their own time grids, so the
// field is interpolated to the signal's times. Recipe values are <Param
// Name="..."> elements (MwFreq [GHz], Modulation [mT]).
#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/excerpt.h"
#include "spectra/spectral_values.h"
#include "spectra/spectrum_io.h"
#include "spectra/text_numbers.h"

namespace korvel {
namespace {

using spectra_detail::Where;

// The six bits of a base64 character; -1 for padding or anything else.
int Sextet(char c) {
  // Uses the standard base64 alphabet: A–Z give 0–25, a–z give 26–51, digits give 52–61.
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Appends six bits per character and emits a byte whenever eight or more bits are pending. For
// example, four characters give 24 bits and three bytes. Two characters followed by "==" give 12
// bits, which is one byte, and the 4 leftover bits are dropped. Whitespace is skipped anywhere.
std::string DecodeBase64(std::string_view text, const std::string& where) {
  std::string out;
  out.reserve(text.size() * 3 / 4);
  unsigned buffer = 0;
  int bits = 0;
  bool padded = false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    if (c == '=') {
      padded = true;
      continue;
    }
    const int v = Sextet(c);
    // A data character after any '=' is refused along with characters outside the alphabet.
    if (v < 0 || padded) throw SpectrumError(where + "the curve data is not base64");
    // The buffer may wrap, since unsigned overflow is defined. Only the bits just below the
    // pending count are ever read, so the wrap does no harm.
    buffer = (buffer << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xFFu));
    }
  }
  return out;
}

// A missing attribute yields the fallback. Text that is present but not a number throws via
// ParseNumber, naming the element's line.
double Attribute(const tinyxml2::XMLElement* e, const char* name, double fallback, const std::string& path) {
  const char* text = e->Attribute(name);
  if (!text) return fallback;
  return spectra_detail::ParseNumber(text, path, static_cast<std::size_t>(e->GetLineNum()));
}

// Holds one curve's samples after the Y scaling. Sample k was taken at time x_offset + x_slope *
// k.
struct Curve {
  std::vector<double> values;
  double x_offset = 0, x_slope = 1;
  std::string unit;
  int line = 0;
};

Curve ReadCurve(const tinyxml2::XMLElement* e, const std::string& path) {
  const std::string where = Where(path, static_cast<std::size_t>(e->GetLineNum()));
  const char* compression = e->Attribute("Compression");
  // An absent attribute, "None" or an empty value all mean uncompressed data. Anything else is
  // refused.
  if (compression && std::string(compression) != "None" && std::string(compression) != "")
    throw SpectrumError(where + "compressed curve data (" + common::Excerpt(compression) + ") is not read");
  Curve c;
  c.line = e->GetLineNum();
  c.x_offset = Attribute(e, "XOffset", 0, path);
  c.x_slope = Attribute(e, "XSlope", 1, path);
  const double y_offset = Attribute(e, "YOffset", 0, path);
  const double y_slope = Attribute(e, "YSlope", 1, path);
  if (const char* unit = e->Attribute("YUnit")) c.unit = unit;
  const char* text = e->GetText();
  // An element without text decodes to no bytes and yields an empty curve.
  const std::string bytes = DecodeBase64(text ? text : "", where);
  if (bytes.size() % 8 != 0)
    throw SpectrumError(where + "the curve holds " + std::to_string(bytes.size()) +
                        " bytes, not a whole number of 8-byte values");
  const std::size_t count = bytes.size() / 8;
  if (count > kMaxFileValues)
    throw SpectrumError(where + std::to_string(count) + " values; a spectrum holds at most " +
                        std::to_string(kMaxFileValues));
  c.values.resize(count);
  for (std::size_t k = 0; k < count; ++k) {
    std::uint64_t u = 0;
    // Builds the 64-bit word from byte 7 down to byte 0, so byte 0 ends lowest whatever the host's
    // byte order.
    for (int b = 7; b >= 0; --b) u = (u << 8) | static_cast<unsigned char>(bytes[8 * k + static_cast<std::size_t>(b)]);
    double v = 0;
    std::memcpy(&v, &u, sizeof v);
    // Scaling comes before the finiteness check, so a slope that overflows a sample is caught as
    // well.
    v = y_offset + y_slope * v;
    if (!std::isfinite(v))
      throw SpectrumError(where + "point " + std::to_string(k + 1) + " is not a finite number");
    c.values[k] = v;
  }
  return c;
}

// Every element named `name` below `e`, depth first.
void Collect(const tinyxml2::XMLElement* e, const char* name, std::vector<const tinyxml2::XMLElement*>& out) {
  // Recurses in document order, so the output lists elements as they appear in the file.
  for (const tinyxml2::XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
    if (std::strcmp(c->Name(), name) == 0) out.push_back(c);
    Collect(c, name, out);
  }
}

}  // namespace

SpectralValues ReadMagnettechFile(const std::string& path) {
  const std::string text = spectra_detail::ReadBytes(path);
  tinyxml2::XMLDocument doc;
  if (doc.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS)
    throw SpectrumError(Where(path, static_cast<std::size_t>(std::max(doc.ErrorLineNum(), 0))) +
                        "not well-formed XML: " + common::Excerpt(doc.ErrorStr() ? doc.ErrorStr() : ""));
  const tinyxml2::XMLElement* root = doc.RootElement();
  if (!root || std::strcmp(root->Name(), "ESRXmlFile") != 0)
    throw SpectrumError(Where(path) + "not a spectrometer XML export (no ESRXmlFile element)");

  std::vector<const tinyxml2::XMLElement*> curves;
  Collect(root, "Curve", curves);
  const tinyxml2::XMLElement *signal = nullptr, *field = nullptr, *frequency = nullptr;
  // The first curve of each YType in document order wins, and later duplicates are ignored. The
  // frequency is accepted under either spelling.
  for (const auto* c : curves) {
    const char* type = c->Attribute("YType");
    if (!type) continue;
    const std::string t = type;
    if (t == "MW_Absorption" && !signal) signal = c;
    if (t == "BField" && !field) field = c;
    if ((t == "MW_Frequency" || t == "MWFreq") && !frequency) frequency = c;
  }
  if (!signal) throw SpectrumError(Where(path) + "no MW_Absorption curve (the spectrum)");

  SpectralValues out;
  out.format = "Magnettech";
  // The signal is read before the field, so its errors are reported first.
  const Curve y = ReadCurve(signal, path);
  out.values = y.values;

  if (field) {
    const Curve b = ReadCurve(field, path);
    // Interpolation needs the pair i and i+1, hence at least two field samples.
    if (b.values.size() < 2)
      throw SpectrumError(Where(path, static_cast<std::size_t>(b.line)) + "the BField curve has fewer than 2 values");
    // Without a YUnit the field is taken to be in mT, which is 10 G each.
    double to_gauss = 10;  // the export writes fields in mT
    if (!b.unit.empty()) {
      const auto unit = ParseFieldUnit(b.unit);
      if (!unit)
        throw SpectrumError(Where(path, static_cast<std::size_t>(b.line)) + "the field unit " +
                            common::QuotedExcerpt(b.unit) + " is not G, mT or T");
      to_gauss = GaussPer(*unit);
    }
    // The field at each signal sample's time, by linear interpolation of
    // the field curve (held at its ends outside its time range).
    out.field_axis.resize(out.values.size());
    // Example: field offset 0 and slope 2, and a signal time t = 5, give u = 2.5. Then i = 2 and f
    // = 0.5, which is the midpoint of field samples 2 and 3.
    const double last = static_cast<double>(b.values.size() - 1);
    for (std::size_t k = 0; k < out.values.size(); ++k) {
      const double t = y.x_offset + y.x_slope * static_cast<double>(k);
      // A zero field slope maps every time to u = 0, the first field value.
      double u = b.x_slope != 0 ? (t - b.x_offset) / b.x_slope : 0;
      u = std::clamp(u, 0.0, last);
      // Capping i at last-1 keeps i+1 in range. At u = last it gives i = last-1 and f = 1, which
      // is exactly the last sample.
      const auto i = static_cast<std::size_t>(std::min(std::floor(u), last - 1));
      const double f = u - static_cast<double>(i);
      out.field_axis[k] = (b.values[i] + (b.values[i + 1] - b.values[i]) * f) * to_gauss;
      // The check runs after the conversion to G, so a huge value in T or mT is caught too.
      if (!std::isfinite(out.field_axis[k]))
        throw SpectrumError(Where(path, static_cast<std::size_t>(b.line)) + "the BField curve holds a field beyond any magnet");
    }
    if (!out.field_axis.empty()) {
      // The centre is the midpoint of the end fields. The sweep is taken as an absolute value, so
      // a downward sweep still gives a positive width.
      out.center_field = (out.field_axis.front() + out.field_axis.back()) / 2;
      out.sweep = std::fabs(out.field_axis.back() - out.field_axis.front());
    }
  } else {
    out.notes.push_back("no BField curve: the file records no field axis");
  }

  // Recipe parameters.
  std::vector<const tinyxml2::XMLElement*> params;
  Collect(root, "Param", params);
  // Parameters are scanned in document order, and the first one whose name is in the list and has
  // text wins, whatever the order of names in the list.
  auto param = [&](std::initializer_list<const char*> names) -> std::optional<double> {
    for (const auto* p : params) {
      const char* name = p->Attribute("Name");
      if (!name) continue;
      for (const char* n : names)
        if (std::strcmp(name, n) == 0 && p->GetText())
          return spectra_detail::ParseNumber(p->GetText(), path, static_cast<std::size_t>(p->GetLineNum()));
    }
    return std::nullopt;
  };
  if (frequency) {
    const Curve f = ReadCurve(frequency, path);
    if (!f.values.empty()) {
      double sum = 0;
      for (double v : f.values) sum += v;
      // The frequency is the mean of the curve's samples; the curve's unit is not read.
      out.frequency = sum / static_cast<double>(f.values.size());
    }
  }
  // The recipe value is consulted only when there is no frequency curve or it is empty.
  if (!out.frequency) out.frequency = param({"MwFreq", "MWFreq", "Frequency"});
  // A frequency written in Hz rather than GHz.
  if (out.frequency && *out.frequency > 1e6) *out.frequency /= 1e9;
  // The negated test also rejects NaN, which fails every comparison.
  if (out.frequency && !(*out.frequency > 0 && std::isfinite(*out.frequency))) {
    out.notes.push_back("the recorded frequency is not a positive number; it is not used");
    out.frequency.reset();
  }
  // The parameter is in mT and is multiplied by 10 to give G.
  if (const auto m = param({"Modulation", "ModulationAmplitude"})) out.modulation_amplitude = *m * 10;  // mT
  // The temperature is stored as written, with no unit conversion.
  if (const auto t = param({"Temperature"})) out.temperature = *t;
  return out;
}

}  // namespace korvel
