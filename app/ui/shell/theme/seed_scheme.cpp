/*
 * Generates a material-style colour scheme from one seed colour. hueAndChroma measures the seed's
 * hue under one fixed set of viewing conditions. generate builds six tonal palettes from that hue,
 * and for each role asks solveToArgb for the sRGB colour of that palette's hue and chroma at the
 * role's light or dark tone. solveToArgb first tries an iterative exact solution. When that lands
 * outside sRGB, it falls back to bisecting along the gamut boundary for the in-range colour of
 * that hue and tone.
 */
#include "shell/theme/seed_scheme.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace kestrow {
namespace {

// The CAM16 and HCT arithmetic below is a C++ port of Google's material-color-utilities
// (Copyright 2021 Google LLC, Apache License 2.0), step by step, so that generated schemes match the
// reference colours exactly; its constants must not be rounded.
using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

constexpr double kPi = 3.14159265358979323846;
constexpr Vec3 kWhitePointD65{95.047, 100.0, 108.883};
constexpr Vec3 kYFromLinrgb{0.2126, 0.7152, 0.0722};
constexpr Mat3 kScaledDiscountFromLinrgb{{
    {0.001200833568784504, 0.002389694492170889, 0.0002795742885861124},
    {0.0005891086651375999, 0.0029785502573438758, 0.0003270666104008398},
    {0.00010146692491640572, 0.0005364214359186694, 0.0032979401770712076},
}};
constexpr Mat3 kLinrgbFromScaledDiscount{{
    {1373.2198709594231, -1100.4251190754821, -7.278681089101213},
    {-271.815969077903, 559.6580465940733, -32.46047482791194},
    {1.9622899599665666, -57.173814538844006, 308.7233197812385},
}};

double signum(double x) {
  return x < 0 ? -1.0 : (x == 0 ? 0.0 : 1.0);
}
double lerp(double a, double b, double t) {
  return (1.0 - t) * a + t * b;
}

// fmod keeps the sign of its argument, hence the fix-up: -30 becomes 330 and 725 becomes 5.
double sanitizeDegrees(double degrees) {
  degrees = std::fmod(degrees, 360.0);
  return degrees < 0 ? degrees + 360.0 : degrees;
}

// Matrix times vector: output i is the dot product of row i of m with the input.
Vec3 multiply(const Vec3& row, const Mat3& m) {
  return {row[0] * m[0][0] + row[1] * m[0][1] + row[2] * m[0][2],
          row[0] * m[1][0] + row[1] * m[1][1] + row[2] * m[1][2],
          row[0] * m[2][0] + row[1] * m[2][1] + row[2] * m[2][2]};
}

// Takes an 8-bit channel to a linear value on 0..100: 0 gives 0 and 255 gives 100.
double linearized(double component) {
  const double normalized = component / 255.0;
  return normalized <= 0.040449936 ? normalized / 12.92 * 100.0
                                   : std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

double trueDelinearized(double component) {
  const double normalized = component / 100.0;
  const double value =
      normalized <= 0.0031308 ? normalized * 12.92 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
  return value * 255.0;
}

// Clamped to 0..255, so a trueDelinearized result of 127.5 gives 128 and anything past 255.5 gives
// 255.
int delinearized(double component) {
  // JavaScript's Math.round: halves go up.
  return std::clamp(static_cast<int>(std::floor(trueDelinearized(component) + 0.5)), 0, 255);
}

// The alpha byte is always 0xFF, so a real colour is never 0, which findResultByJ uses as its
// no-result value.
std::uint32_t argbFromRgb(int r, int g, int b) {
  return 0xFF000000u | (static_cast<std::uint32_t>(r & 255) << 16) |
         (static_cast<std::uint32_t>(g & 255) << 8) | static_cast<std::uint32_t>(b & 255);
}

std::uint32_t argbFromLinrgb(const Vec3& linrgb) {
  return argbFromRgb(delinearized(linrgb[0]), delinearized(linrgb[1]), delinearized(linrgb[2]));
}

double labInvf(double ft) {
  const double e = 216.0 / 24389.0;
  const double kappa = 24389.0 / 27.0;
  const double ft3 = ft * ft * ft;
  return ft3 > e ? ft3 : (116.0 * ft - 16.0) / kappa;
}

// Maps tone to luminance on 0..100. Tone 100 gives 100, and tone 0 gives (116 × 16/116 − 16)/kappa
// = 0 through the linear branch.
double yFromLstar(double lstar) {
  return 100.0 * labInvf((lstar + 16.0) / 116.0);
}

// The grey of that tone, used for colours without chroma or at either end of the tone range.
std::uint32_t argbFromLstar(double lstar) {
  const int component = delinearized(yFromLstar(lstar));
  return argbFromRgb(component, component, component);
}

// The one set of viewing conditions every conversion here uses, built once on first use.
struct ViewingConditions {
  double n, aw, nbb, ncb, c, nc, fl, fLRoot, z;
  Vec3 rgbD;

  static const ViewingConditions& standard() {
    static const ViewingConditions conditions = make();
    return conditions;
  }

 private:
  // With surround 2, f is 1.0, so c takes the upper branch: lerp(0.59, 0.69, 1.0) = 0.69, and nc
  // equals f. The same value is stored as both nbb and ncb, following the field order n, aw, nbb,
  // ncb, c, nc, fl, fLRoot, z, rgbD.
  static ViewingConditions make() {
    const double adaptingLuminance = (200.0 / kPi) * yFromLstar(50.0) / 100.0;
    const double backgroundLstar = 50.0;
    const double surround = 2.0;
    const auto& xyz = kWhitePointD65;
    const double rW = xyz[0] * 0.401288 + xyz[1] * 0.650173 + xyz[2] * -0.051461;
    const double gW = xyz[0] * -0.250268 + xyz[1] * 1.204414 + xyz[2] * 0.045854;
    const double bW = xyz[0] * -0.002079 + xyz[1] * 0.048952 + xyz[2] * 0.953127;
    const double f = 0.8 + surround / 10.0;
    const double c = f >= 0.9 ? lerp(0.59, 0.69, (f - 0.9) * 10.0) : lerp(0.525, 0.59, (f - 0.8) * 10.0);
    double d = f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
    d = std::clamp(d, 0.0, 1.0);
    const Vec3 rgbD{d * (100.0 / rW) + 1.0 - d, d * (100.0 / gW) + 1.0 - d, d * (100.0 / bW) + 1.0 - d};
    const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
    const double k4 = k * k * k * k;
    const double k4F = 1.0 - k4;
    const double fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
    const double n = yFromLstar(backgroundLstar) / kWhitePointD65[1];
    const double z = 1.48 + std::sqrt(n);
    const double nbb = 0.725 / std::pow(n, 0.2);
    const Vec3 factors{std::pow(fl * rgbD[0] * rW / 100.0, 0.42), std::pow(fl * rgbD[1] * gW / 100.0, 0.42),
                       std::pow(fl * rgbD[2] * bW / 100.0, 0.42)};
    const Vec3 rgbA{400.0 * factors[0] / (factors[0] + 27.13), 400.0 * factors[1] / (factors[1] + 27.13),
                    400.0 * factors[2] / (factors[2] + 27.13)};
    const double aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * nbb;
    return {n, aw, nbb, nbb, c, f, fl, std::pow(fl, 0.25), z, rgbD};
  }
};

// --- The solver from hue, chroma and tone to sRGB ---

double sanitizeRadians(double angle) {
  // Adding 8π before fmod keeps the argument positive for any difference of two atan2 results,
  // which lies within -2π..2π, so the result always falls in 0..2π.
  return std::fmod(angle + kPi * 8, kPi * 2);
}

double chromaticAdaptation(double component) {
  const double af = std::pow(std::abs(component), 0.42);
  return signum(component) * 400.0 * af / (af + 27.13);
}

double hueOf(const Vec3& linrgb) {
  const auto scaled = multiply(linrgb, kScaledDiscountFromLinrgb);
  const double rA = chromaticAdaptation(scaled[0]);
  const double gA = chromaticAdaptation(scaled[1]);
  const double bA = chromaticAdaptation(scaled[2]);
  const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
  const double b = (rA + gA - 2.0 * bA) / 9.0;
  return std::atan2(b, a);
}

// True when b is reached before c going from a in the direction of increasing angle.
bool areInCyclicOrder(double a, double b, double c) {
  return sanitizeRadians(b - a) < sanitizeRadians(c - a);
}

// Returns the point on the line from source to target whose given axis equals coordinate. The two
// ends must differ in that axis.
Vec3 setCoordinate(const Vec3& source, double coordinate, const Vec3& target, int axis) {
  const double t = (coordinate - source[axis]) / (target[axis] - source[axis]);
  return {source[0] + (target[0] - source[0]) * t, source[1] + (target[1] - source[1]) * t,
          source[2] + (target[2] - source[2]) * t};
}

bool isBounded(double x) {
  return 0.0 <= x && x <= 100.0;
}

// The 12 values of n walk the 12 edges of the linear-RGB cube 0..100. Two channels are fixed at 0
// or 100, and the third is solved so the luminance equals y. For y = 50 and n = 4, green solves to
// 50/0.7152 ≈ 69.9, giving {0, 69.9, 0}. For n = 0, red would need 50/0.2126 ≈ 235, so that edge
// is missed and {-1,-1,-1} is returned.
Vec3 nthVertex(double y, int n) {
  const auto [kR, kG, kB] = kYFromLinrgb;
  const double coordA = n % 4 <= 1 ? 0.0 : 100.0;
  const double coordB = n % 2 == 0 ? 0.0 : 100.0;
  const Vec3 none{-1.0, -1.0, -1.0};
  if (n < 4) {
    const double r = (y - coordA * kG - coordB * kB) / kR;
    return isBounded(r) ? Vec3{r, coordA, coordB} : none;
  }
  if (n < 8) {
    const double g = (y - coordB * kR - coordA * kB) / kG;
    return isBounded(g) ? Vec3{coordB, g, coordA} : none;
  }
  const double b = (y - coordA * kR - coordB * kG) / kB;
  return isBounded(b) ? Vec3{coordA, coordB, b} : none;
}

// The first edge point found seeds both ends, and the second is always taken. After that, only
// points whose hue lies between the current ends replace one of them. The end replaced is chosen
// so the target hue stays between left and right.
std::pair<Vec3, Vec3> bisectToSegment(double y, double targetHue) {
  Vec3 left{-1.0, -1.0, -1.0};
  Vec3 right = left;
  double leftHue = 0.0;
  double rightHue = 0.0;
  bool initialized = false;
  bool uncut = true;
  for (int n = 0; n < 12; ++n) {
    const auto mid = nthVertex(y, n);
    if (mid[0] < 0) continue;
    const double midHue = hueOf(mid);
    if (!initialized) {
      left = right = mid;
      leftHue = rightHue = midHue;
      initialized = true;
      continue;
    }
    if (uncut || areInCyclicOrder(leftHue, midHue, rightHue)) {
      uncut = false;
      if (areInCyclicOrder(leftHue, targetHue, midHue)) {
        right = mid;
        rightHue = midHue;
      } else {
        left = mid;
        leftHue = midHue;
      }
    }
  }
  return {left, right};
}

// Narrows the segment one channel at a time. Plane indices are the 8-bit values around each end;
// the segment is cut where the channel crosses the middle plane, and the half that keeps the
// target hue is kept. This stops after eight cuts per channel or when the ends are one plane
// apart, and the midpoint of what remains is the result.
Vec3 bisectToLimit(double y, double targetHue) {
  auto [left, right] = bisectToSegment(y, targetHue);
  double leftHue = hueOf(left);
  for (int axis = 0; axis < 3; ++axis) {
    // A channel equal at both ends gives no plane to cut along, and setCoordinate would divide by
    // zero there.
    if (left[axis] == right[axis]) continue;
    int lPlane;
    int rPlane;
    if (left[axis] < right[axis]) {
      lPlane = static_cast<int>(std::floor(trueDelinearized(left[axis]) - 0.5));
      rPlane = static_cast<int>(std::ceil(trueDelinearized(right[axis]) - 0.5));
    } else {
      lPlane = static_cast<int>(std::ceil(trueDelinearized(left[axis]) - 0.5));
      rPlane = static_cast<int>(std::floor(trueDelinearized(right[axis]) - 0.5));
    }
    for (int i = 0; i < 8 && std::abs(rPlane - lPlane) > 1; ++i) {
      const int mPlane = static_cast<int>(std::floor((lPlane + rPlane) / 2.0));
      // The planes where a channel crosses from one 8-bit value to the next.
      const double midPlaneCoordinate = linearized(mPlane + 0.5);
      const auto mid = setCoordinate(left, midPlaneCoordinate, right, axis);
      const double midHue = hueOf(mid);
      if (areInCyclicOrder(leftHue, targetHue, midHue)) {
        right = mid;
        rPlane = mPlane;
      } else {
        left = mid;
        leftHue = midHue;
        lPlane = mPlane;
      }
    }
  }
  return {(left[0] + right[0]) / 2, (left[1] + right[1]) / 2, (left[2] + right[2]) / 2};
}

double inverseChromaticAdaptation(double adapted) {
  const double adaptedAbs = std::abs(adapted);
  // An input beyond ±400 would make the fraction negative; it gives 0 instead, so the power never
  // takes a negative base.
  const double base = std::max(0.0, 27.13 * adaptedAbs / (400.0 - adaptedAbs));
  return signum(adapted) * std::pow(base, 1.0 / 0.42);
}

// Iterates on J, starting from 11·√y. Each round builds the colour for that J, hue and chroma,
// measures its luminance fnj, and corrects J by (fnj − y)·J/(2·fnj). It ends when fnj is within
// 0.002 of y or after the fifth round. It returns 0 for a negative channel, zero luminance, or a
// final channel above 100.01.
std::uint32_t findResultByJ(double hueRadians, double chroma, double y) {
  double j = std::sqrt(y) * 11.0;
  const auto& vc = ViewingConditions::standard();
  const double tInnerCoeff = 1 / std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
  const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
  const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
  const double hSin = std::sin(hueRadians);
  const double hCos = std::cos(hueRadians);
  for (int round = 0; round < 5; ++round) {
    const double jNormalized = j / 100.0;
    // Zero chroma or J gives a grey, and alpha is set to 0 so nothing is divided by √0.
    const double alpha = chroma == 0.0 || j == 0.0 ? 0.0 : chroma / std::sqrt(jNormalized);
    const double t = std::pow(alpha * tInnerCoeff, 1.0 / 0.9);
    const double ac = vc.aw * std::pow(jNormalized, 1.0 / vc.c / vc.z);
    const double p2 = ac / vc.nbb;
    const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11 * t * hCos + 108.0 * t * hSin);
    const double a = gamma * hCos;
    const double b = gamma * hSin;
    const double rA = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
    const double gA = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
    const double bA = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
    const auto linrgb = multiply(
        {inverseChromaticAdaptation(rA), inverseChromaticAdaptation(gA), inverseChromaticAdaptation(bA)},
        kLinrgbFromScaledDiscount);
    if (linrgb[0] < 0 || linrgb[1] < 0 || linrgb[2] < 0) return 0;
    const double fnj =
        kYFromLinrgb[0] * linrgb[0] + kYFromLinrgb[1] * linrgb[1] + kYFromLinrgb[2] * linrgb[2];
    if (fnj <= 0) return 0;
    if (round == 4 || std::abs(fnj - y) < 0.002) {
      if (linrgb[0] > 100.01 || linrgb[1] > 100.01 || linrgb[2] > 100.01) return 0;
      return argbFromLinrgb(linrgb);
    }
    j = j - (fnj - y) * j / (2 * fnj);
  }
  return 0;
}

// One entry of the role table below. Its 34 names are exactly those ColorScheme::roles requires,
// so a generated scheme has every role a parsed one has.
struct Role {
  const char* name;
  int palette;  // 0 primary, 1 secondary, 2 tertiary, 3 neutral, 4 neutral variant, 5 error
  double light;
  double dark;
};

// The tone of every role, light and dark, at standard contrast.
constexpr std::array<Role, 34> kRoles{{
    {"primary", 0, 40, 80},
    {"onPrimary", 0, 100, 20},
    {"primaryContainer", 0, 90, 30},
    {"onPrimaryContainer", 0, 30, 90},
    {"secondary", 1, 40, 80},
    {"onSecondary", 1, 100, 20},
    {"secondaryContainer", 1, 90, 30},
    {"onSecondaryContainer", 1, 30, 90},
    {"tertiary", 2, 40, 80},
    {"onTertiary", 2, 100, 20},
    {"tertiaryContainer", 2, 90, 30},
    {"onTertiaryContainer", 2, 30, 90},
    {"error", 5, 40, 80},
    {"onError", 5, 100, 20},
    {"errorContainer", 5, 90, 30},
    {"onErrorContainer", 5, 30, 90},
    {"background", 3, 98, 6},
    {"onBackground", 3, 10, 90},
    {"surface", 3, 98, 6},
    {"onSurface", 3, 10, 90},
    {"surfaceVariant", 4, 90, 30},
    {"onSurfaceVariant", 4, 30, 80},
    {"surfaceContainerLowest", 3, 100, 4},
    {"surfaceContainerLow", 3, 96, 10},
    {"surfaceContainer", 3, 94, 12},
    {"surfaceContainerHigh", 3, 92, 17},
    {"surfaceContainerHighest", 3, 90, 22},
    {"outline", 4, 50, 60},
    {"outlineVariant", 4, 80, 30},
    {"shadow", 3, 0, 0},
    {"scrim", 3, 0, 0},
    {"inverseSurface", 3, 20, 90},
    {"inverseOnSurface", 3, 95, 20},
    {"inversePrimary", 0, 80, 40},
}};

}  // namespace

// Tone is on 0..100. Chroma under 0.0001, or a tone within 0.0001 of either end, skips the solver
// and yields a grey: tone 100 gives 0xFFFFFFFF and tone 0 gives 0xFF000000, which is how shadow
// and scrim become black. Otherwise the exact solution is tried first, and a 0 result sends the
// colour to the boundary search.
std::uint32_t SeedScheme::solveToArgb(double hue, double chroma, double tone) {
  if (chroma < 0.0001 || tone < 0.0001 || tone > 99.9999) return argbFromLstar(tone);
  const double hueRadians = sanitizeDegrees(hue) / 180.0 * kPi;
  const double y = yFromLstar(tone);
  if (const auto exact = findResultByJ(hueRadians, chroma, y); exact != 0) return exact;
  return argbFromLinrgb(bisectToLimit(y, hueRadians));
}

// Gives hue in degrees on 0..360 and chroma. The channels are linearized and taken through two
// fixed matrices, then scaled by the conditions' rgbD and compressed as in chromaticAdaptation.
// They are combined into a and b for the hue and into J for the chroma scale. The alpha byte is
// ignored.
void SeedScheme::hueAndChroma(std::uint32_t argb, double& hue, double& chroma) {
  const auto& vc = ViewingConditions::standard();
  const double redL = linearized((argb >> 16) & 255);
  const double greenL = linearized((argb >> 8) & 255);
  const double blueL = linearized(argb & 255);
  const double x = 0.41233895 * redL + 0.35762064 * greenL + 0.18051042 * blueL;
  const double y = 0.2126 * redL + 0.7152 * greenL + 0.0722 * blueL;
  const double z = 0.01932141 * redL + 0.11916382 * greenL + 0.95034478 * blueL;
  const double rC = 0.401288 * x + 0.650173 * y - 0.051461 * z;
  const double gC = -0.250268 * x + 1.204414 * y + 0.045854 * z;
  const double bC = -0.002079 * x + 0.048952 * y + 0.953127 * z;
  const double rD = vc.rgbD[0] * rC;
  const double gD = vc.rgbD[1] * gC;
  const double bD = vc.rgbD[2] * bC;
  const double rAF = std::pow(vc.fl * std::abs(rD) / 100.0, 0.42);
  const double gAF = std::pow(vc.fl * std::abs(gD) / 100.0, 0.42);
  const double bAF = std::pow(vc.fl * std::abs(bD) / 100.0, 0.42);
  const double rA = signum(rD) * 400.0 * rAF / (rAF + 27.13);
  const double gA = signum(gD) * 400.0 * gAF / (gAF + 27.13);
  const double bA = signum(bD) * 400.0 * bAF / (bAF + 27.13);
  const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
  const double b = (rA + gA - 2.0 * bA) / 9.0;
  const double u = (20.0 * rA + 20.0 * gA + 21.0 * bA) / 20.0;
  const double p2 = (40.0 * rA + 20.0 * gA + bA) / 20.0;
  hue = sanitizeDegrees(std::atan2(b, a) * 180.0 / kPi);
  const double ac = p2 * vc.nbb;
  const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
  const double huePrime = hue < 20.14 ? hue + 360 : hue;
  const double eHue = 0.25 * (std::cos(huePrime * kPi / 180.0 + 2.0) + 3.8);
  const double p1 = (50000.0 / 13.0) * eHue * vc.nc * vc.ncb;
  const double t = p1 * std::sqrt(a * a + b * b) / (u + 0.305);
  const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
  chroma = alpha * std::sqrt(j / 100.0);
}

ColorScheme SeedScheme::generate(QColor seed, bool dark) {
  double hue = 0;
  double chroma = 0;
  hueAndChroma(seed.rgb(), hue, chroma);
  // Six palettes, indexed by kRoles' palette numbers. Primary, secondary and both neutrals keep
  // the seed's hue with fixed chromas 36, 16, 6 and 8. Tertiary turns the hue by 60 degrees, so a
  // hue of 330 gives 30. Error is fixed at hue 25 and chroma 84 whatever the seed.
  const std::array<std::pair<double, double>, 6> palettes{{
      {hue, 36.0},
      {hue, 16.0},
      {sanitizeDegrees(hue + 60.0), 24.0},
      {hue, 6.0},
      {hue, 8.0},
      {25.0, 84.0},
  }};
  ColorScheme scheme(dark);
  for (const auto& role : kRoles) {
    const auto& [paletteHue, paletteChroma] = palettes[static_cast<std::size_t>(role.palette)];
    // Each role takes its light or dark tone by the dark flag; primary is tone 40 in light and 80
    // in dark.
    scheme.setColor(QString::fromLatin1(role.name),
                    QColor::fromRgb(solveToArgb(paletteHue, paletteChroma, dark ? role.dark : role.light)));
  }
  return scheme;
}

}  // namespace kestrow
