/*
 * Describes images as trees of recipe nodes and renders them with libvips into a cairo bitmap. The
 * static functions check their arguments and build a node, whose constructor works out the extent
 * from its inputs. render asks the root to evaluate a pixel area, and each node asks its inputs
 * for the area it needs in turn. Whatever evaluate returns covers exactly the area asked for, in
 * premultiplied RGBA, or is nullptr after a failure. Areas count y upwards from the bottom while
 * libvips counts rows from the top, so code that places pixels has to convert.
 */
#include "coreimage/CIRecipe.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <thread>

#include "coregraphics/CGGeometry.h"
#include "foundation/SystemLog.h"

namespace coreimage {

using coregraphics::CGRect;

namespace {

// libvips runs each pipeline on this many threads of its own, whatever VIPS_CONCURRENCY says.
int workerThreads() {
    // hardware_concurrency may return 0 when the count is unknown; the clamp makes that 1, and 64
    // cores become 8.
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(cores, 1u, 8u));
}

// Must run before any other libvips call. The functions that make source recipes call it, and so
// does render; the other steps need an input that already exists. A failed start counts as done
// for call_once, so it is logged once and not tried again.
void startVips() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (VIPS_INIT("orvex") != 0) {
            foundation::NSLog("CoreImage: libvips does not start: %@", {vips_error_buffer()});
            vips_error_clear();
            return;
        }
        vips_concurrency_set(workerThreads());
        // Every recipe is evaluated once; cached operations would only hold their pixels longer.
        vips_cache_set_max(0);
    });
}

// libvips appends its messages to one buffer, so it is cleared after logging; otherwise the next
// failure would repeat this one. The nullptr_t result converts to whichever pointer type the
// caller returns.
std::nullptr_t logFailure(const char* what) {
    foundation::NSLog("CoreImage: %@ failed: %@", {what, vips_error_buffer()});
    vips_error_clear();
    return nullptr;
}

VipsHandle failed(const char* what) {
    return logFailure(what);
}

// Premultiplied 8-bit samples, sRGB-tagged: the form every step hands on. libvips runs its fastest
// paths on them (integer convolution, fixed-point resampling, colour lookup tables), and a bitmap's
// pixels lose nothing by it. Fractions are rounded to the nearest level.
VipsHandle working(VipsHandle image) {
    if (!image) return nullptr;
    VipsImage* in = image.get();
    VipsImage* out = nullptr;
    if (vips_image_get_format(in) != VIPS_FORMAT_UCHAR) {
        if (vips_image_get_format(in) == VIPS_FORMAT_FLOAT ||
            vips_image_get_format(in) == VIPS_FORMAT_DOUBLE) {
            // The cast to 8 bits drops the fraction, so 127.6 would become 127 without this
            // rounding.
            if (vips_round(in, &out, VIPS_OPERATION_ROUND_RINT, nullptr)) return failed("round");
            // Letting go of the previous image is fine here: a libvips operation's output holds
            // its own reference to the input.
            image.reset(out);
            in = out;
        }
        if (vips_cast_uchar(in, &out, nullptr)) return failed("cast");
        image.reset(out);
        in = out;
    }
    if (vips_image_get_interpretation(in) != VIPS_INTERPRETATION_sRGB) {
        // Only the label changes, not the samples; later colour operations choose their conversion
        // by it.
        if (vips_copy(in, &out, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr)) return failed("copy");
        image.reset(out);
    }
    return image;
}

// Zero in all four bands is both black and clear in premultiplied form, so this is the empty
// result for steps with nothing to show.
VipsHandle transparent(const PixelArea& area) {
    VipsImage* out = nullptr;
    if (vips_black(&out, static_cast<int>(area.width), static_cast<int>(area.height), "bands", 4, nullptr)) {
        return failed("black");
    }
    return working(VipsHandle(out));
}

// `image` covers `from`; the result covers `to`, with `extend` outside `from`.
VipsHandle placed(VipsHandle image, const PixelArea& from, const PixelArea& to,
                  VipsExtend extend = VIPS_EXTEND_BLACK) {
    if (!image) return nullptr;
    if (from.x == to.x && from.y == to.y && from.width == to.width && from.height == to.height) return image;
    const std::int64_t left = from.x - to.x;
    // The offset from the top is the distance between the two upper edges. A 10 by 10 image at (0,
    // 0) placed in a 20 by 30 area at (-5, -5) gets left 5 and top 25 - 10 = 15, which leaves 5
    // rows below it. Negative offsets cut pixels off instead of adding some.
    const std::int64_t top = (to.y + to.height) - (from.y + from.height);
    VipsImage* out = nullptr;
    if (vips_embed(image.get(), &out, static_cast<int>(left), static_cast<int>(top),
                   static_cast<int>(to.width), static_cast<int>(to.height), "extend", extend, nullptr)) {
        return failed("embed");
    }
    return VipsHandle(out);
}

std::optional<PixelArea> intersection(const PixelArea& a, const PixelArea& b) {
    const std::int64_t x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const std::int64_t x1 = std::min(a.x + a.width, b.x + b.width),
                       y1 = std::min(a.y + a.height, b.y + b.height);
    // Areas that only touch share no pixel: x from 0 to 10 and from 10 to 15 gives x0 = x1 = 10,
    // hence no result.
    if (x1 <= x0 || y1 <= y0) return std::nullopt;
    return PixelArea{x0, y0, x1 - x0, y1 - y0};
}

CGRect unionRect(const CGRect& a, const CGRect& b) {
    if (coregraphics::CGRectIsInfinite(a) || coregraphics::CGRectIsInfinite(b))
        return coregraphics::CGRectInfinite;
    // An empty rectangle is left out altogether; its position would otherwise stretch the union
    // towards it.
    if (a.isEmpty()) return b;
    if (b.isEmpty()) return a;
    const double x0 = std::min(a.minX(), b.minX()), y0 = std::min(a.minY(), b.minY());
    return coregraphics::CGRectMake(x0, y0, std::max(a.maxX(), b.maxX()) - x0,
                                    std::max(a.maxY(), b.maxY()) - y0);
}

CGRect intersectRect(const CGRect& a, const CGRect& b) {
    if (coregraphics::CGRectIsInfinite(a)) return b;
    if (coregraphics::CGRectIsInfinite(b)) return a;
    const double x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
    const double x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
    // Disjoint rectangles give the zero rectangle, and the negated test also sends NaN edges
    // there.
    if (!(x1 > x0 && y1 > y0)) return coregraphics::CGRect{};
    return coregraphics::CGRectMake(x0, y0, x1 - x0, y1 - y0);
}

// Bounding box of the four transformed corners, as a rotated rectangle is no longer upright. A
// quarter turn (a 0, b 1, c -1, d 0) of a 4 by 2 rectangle at the origin gives x from -2 to 0 and
// y from 0 to 4.
CGRect transformedRect(const CGRect& r, const coregraphics::CGAffineTransform& t) {
    if (coregraphics::CGRectIsInfinite(r)) return r;
    const double xs[4] = {r.minX(), r.maxX(), r.minX(), r.maxX()};
    const double ys[4] = {r.minY(), r.minY(), r.maxY(), r.maxY()};
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (int i = 0; i < 4; ++i) {
        const double x = t.a * xs[i] + t.c * ys[i] + t.tx, y = t.b * xs[i] + t.d * ys[i] + t.ty;
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    return coregraphics::CGRectMake(x0, y0, x1 - x0, y1 - y0);
}

// Needs the whole of a finite input.
std::optional<PixelArea> finiteArea(const CIRecipe& input) {
    auto area = CIRecipe::pixelArea(input.extent());
    if (!area) foundation::NSLog("CoreImage: an image without bounds cannot be read whole", {});
    return area;
}

// Source node for pixels held in memory, with its lower left corner at the origin. Outside the
// bitmap the result is transparent.
class BitmapRecipe : public CIRecipe {
public:
    BitmapRecipe(VipsHandle pixels, int width, int height, bool opaque, bool nearest)
        : CIRecipe(coregraphics::CGRectMake(0, 0, width, height), nearest),
          pixels_(std::move(pixels)),
          opaque_(opaque) {}
    VipsHandle evaluate(const PixelArea& area) const override {
        const PixelArea own{0, 0, vips_image_get_width(pixels_.get()), vips_image_get_height(pixels_.get())};
        // Opaque pixels are their own premultiplied form.
        VipsImage* out = nullptr;
        if (opaque_) {
            // The handle made below releases one reference, so the shared image needs an extra
            // one; without it pixels_ would be left pointing at a closed image.
            g_object_ref(pixels_.get());
            out = pixels_.get();
        } else if (vips_premultiply(pixels_.get(), &out, nullptr)) {
            return failed("premultiply");
        }
        return placed(working(VipsHandle(out)), own, area);
    }

private:
    VipsHandle pixels_;  // RGBA, 8 bits, not premultiplied
    bool opaque_;
};

// Source node for one colour without bounds. Position does not matter, so evaluate uses only the
// size of the area.
class ConstantRecipe : public CIRecipe {
public:
    ConstantRecipe(double r, double g, double b, double a)
        : CIRecipe(coregraphics::CGRectInfinite, false),
          premultiplied_{r * a * 255, g * a * 255, b * a * 255, a * 255} {}
    VipsHandle evaluate(const PixelArea& area) const override {
        VipsImage* black = nullptr;
        if (vips_black(&black, static_cast<int>(area.width), static_cast<int>(area.height), "bands", 4,
                       nullptr)) {
            return failed("black");
        }
        VipsHandle base(black);
        // A factor of zero wipes the input and the offset supplies the colour, so the black image
        // only lends its size.
        double scale[4] = {0, 0, 0, 0};
        double offset[4] = {premultiplied_[0], premultiplied_[1], premultiplied_[2], premultiplied_[3]};
        VipsImage* out = nullptr;
        if (vips_linear(base.get(), &out, scale, offset, 4, nullptr)) return failed("linear");
        return working(VipsHandle(out));
    }

private:
    double premultiplied_[4];
};

// Repeats the edge pixels of a finite input outwards. The whole input is evaluated however small
// the area is, because the edges may lie far from it.
class ClampRecipe : public CIRecipe {
public:
    explicit ClampRecipe(std::shared_ptr<const CIRecipe> input)
        : CIRecipe(coregraphics::CGRectInfinite, input->samplesNearest()), input_(std::move(input)) {}
    VipsHandle evaluate(const PixelArea& area) const override {
        auto own = finiteArea(*input_);
        if (!own) return nullptr;
        return placed(input_->evaluate(*own), *own, area, VIPS_EXTEND_COPY);
    }

private:
    std::shared_ptr<const CIRecipe> input_;
};

// Limits the input to a rectangle and leaves everything outside transparent. Only the pixels that
// survive are asked of the input, so cropping an image without bounds makes it usable by steps
// that need a finite one.
class CropRecipe : public CIRecipe {
public:
    CropRecipe(std::shared_ptr<const CIRecipe> input, CGRect rect)
        : CIRecipe(intersectRect(input->extent(), rect), input->samplesNearest()), input_(std::move(input)) {}
    VipsHandle evaluate(const PixelArea& area) const override {
        // The extent is infinite only if input and rectangle both are, and then there is nothing
        // to cut.
        if (coregraphics::CGRectIsInfinite(extent())) return input_->evaluate(area);
        // Fractional edges are widened to whole pixels, so a crop can keep a border column or row
        // that its rectangle covers only partly.
        auto kept = extent().isEmpty() ? std::nullopt : pixelArea(extent());
        auto inside = kept ? intersection(*kept, area) : std::nullopt;
        if (!inside) return transparent(area);
        return placed(input_->evaluate(*inside), *inside, area);
    }

private:
    std::shared_ptr<const CIRecipe> input_;
};

// Gaussian blur whose extent grows by the margin on each side, since the blur spreads colour past
// the old edges. With sigma 10 the margin is 34, and a 100 by 50 image at the origin becomes 168
// by 118 at (-34, -34).
class BlurRecipe : public CIRecipe {
public:
    BlurRecipe(std::shared_ptr<const CIRecipe> input, double sigma)
        : CIRecipe(grown(input->extent(), margin(sigma)), input->samplesNearest()),
          input_(std::move(input)),
          sigma_(sigma) {}
    VipsHandle evaluate(const PixelArea& area) const override {
        const std::int64_t m = margin(sigma_);
        // Pixels near the border of the area depend on neighbours outside it, so the input is read
        // with a margin all round. Without that, the same pixel would come out differently
        // depending on the area rendered.
        const PixelArea wide{area.x - m, area.y - m, area.width + 2 * m, area.height + 2 * m};
        VipsHandle source = input_->evaluate(wide);
        // With no margin the area was not widened, so the source already is the answer.
        if (!source || m == 0) return source;
        VipsImage* blurred = nullptr;
        if (vips_gaussblur(source.get(), &blurred, sigma_, "min_ampl", kMinimumAmplitude, "precision",
                           VIPS_PRECISION_INTEGER, nullptr)) {
            return failed("gaussblur");
        }
        VipsHandle wideBlur(blurred);
        VipsImage* out = nullptr;
        // Cuts the margin off again. It is equal on all sides, so no conversion between the two
        // directions of y is needed.
        if (vips_extract_area(wideBlur.get(), &out, static_cast<int>(m), static_cast<int>(m),
                              static_cast<int>(area.width), static_cast<int>(area.height), nullptr)) {
            return failed("extract_area");
        }
        return working(VipsHandle(out));
    }

private:
    // The kernel reaches this far (in sigmas) before its weights drop below kMinimumAmplitude.
    static constexpr double kMinimumAmplitude = 0.005;
    static std::int64_t margin(double sigma) {
        // Up to a sigma of 0.1 the blur is treated as none; evaluate and the extent both follow
        // from this zero.
        if (!(sigma > 0.1)) return 0;
        // Solves exp(-x²/(2·sigma²)) = 0.005 for x, about 3.26 sigmas, and adds one pixel to
        // spare. Sigma 10 gives 32.6, rounded up to 33, plus 1 = 34. Changing the amplitude
        // changes kernel and margin together.
        return static_cast<std::int64_t>(std::ceil(std::sqrt(-2 * std::log(kMinimumAmplitude)) * sigma)) + 1;
    }
    static CGRect grown(const CGRect& r, std::int64_t m) {
        if (coregraphics::CGRectIsInfinite(r) || m == 0) return r;
        return coregraphics::CGRectMake(r.minX() - m, r.minY() - m, r.width() + 2.0 * m,
                                        r.height() + 2.0 * m);
    }
    std::shared_ptr<const CIRecipe> input_;
    double sigma_;
};

// Multiplies the light of each pixel by 2 to the power of ev, so +1 doubles it and -1 halves it.
// Alpha and the extent stay as they are.
class ExposureRecipe : public CIRecipe {
public:
    ExposureRecipe(std::shared_ptr<const CIRecipe> input, double ev)
        : CIRecipe(input->extent(), input->samplesNearest()),
          input_(std::move(input)),
          gain_(std::exp2(ev)) {}
    VipsHandle evaluate(const PixelArea& area) const override {
        VipsHandle in = input_->evaluate(area);
        if (!in) return nullptr;
        // Unpremultiply, go to linear light, scale, come back, premultiply again.
        VipsImage *straight = nullptr, *colour = nullptr, *alpha = nullptr, *tagged = nullptr;
        // The sRGB curve is not linear, so converting colours still multiplied by alpha would
        // brighten translucent pixels by the wrong amount.
        if (vips_unpremultiply(in.get(), &straight, nullptr)) return failed("unpremultiply");
        VipsHandle s = working(VipsHandle(straight));
        if (!s) return nullptr;
        // Colour and alpha part here because the gain below applies to every band and would change
        // the opacity too.
        if (vips_extract_band(s.get(), &colour, 0, "n", 3, nullptr)) return failed("extract_band");
        VipsHandle c(colour);
        if (vips_extract_band(s.get(), &alpha, 3, nullptr)) return failed("extract_band");
        VipsHandle a(alpha);
        if (vips_copy(c.get(), &tagged, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr))
            return failed("copy");
        VipsHandle t(tagged);
        VipsImage *linear = nullptr, *scaled = nullptr, *back = nullptr, *joined = nullptr, *out = nullptr;
        // scRGB is linear light with 1.0 as white. An sRGB level of 188 is about 0.5 there; one
        // stop up makes it about 1.0, which comes back as 255. Anything brighter is clipped on the
        // way back.
        if (vips_colourspace(t.get(), &linear, VIPS_INTERPRETATION_scRGB, nullptr))
            return failed("colourspace");
        VipsHandle l(linear);
        if (vips_linear1(l.get(), &scaled, gain_, 0.0, nullptr)) return failed("linear");
        VipsHandle sc(scaled);
        if (vips_colourspace(sc.get(), &back, VIPS_INTERPRETATION_sRGB, nullptr))
            return failed("colourspace");
        VipsHandle b(back);
        // Alpha has to return as the last band, where premultiply and the following steps look for
        // it.
        if (vips_bandjoin2(b.get(), a.get(), &joined, nullptr)) return failed("bandjoin");
        VipsHandle j(joined);
        if (vips_premultiply(j.get(), &out, nullptr)) return failed("premultiply");
        return working(VipsHandle(out));
    }

private:
    std::shared_ptr<const CIRecipe> input_;
    double gain_;
};

// Resizes with a Lanczos kernel, vertically by scale and horizontally by scale times aspect. Scale
// 0.5 with aspect 2 turns 100 by 50 into 100 by 25. The kernel is fixed, so the nearest sampling
// mark is passed on but not used here.
class LanczosRecipe : public CIRecipe {
public:
    LanczosRecipe(std::shared_ptr<const CIRecipe> input, double scale, double aspect)
        : CIRecipe(scaledExtent(input->extent(), scale, aspect), input->samplesNearest()),
          input_(std::move(input)),
          horizontal_(scale * aspect),
          vertical_(scale) {}
    VipsHandle evaluate(const PixelArea& area) const override {
        auto own = finiteArea(*input_);
        auto target = pixelArea(extent());
        if (!own || !target) return nullptr;
        // The lanczos function turns unusable factors into 0, which cannot be given to the resize;
        // the result is an empty image, not a failure.
        if (!(horizontal_ > 0 && vertical_ > 0)) return transparent(area);
        VipsHandle in = input_->evaluate(*own);
        if (!in) return nullptr;
        VipsImage* out = nullptr;
        if (vips_resize(in.get(), &out, horizontal_, "vscale", vertical_, "kernel", VIPS_KERNEL_LANCZOS3,
                        nullptr)) {
            return failed("resize");
        }
        VipsHandle resized = working(VipsHandle(out));
        if (!resized) return nullptr;
        // libvips rounds the output size itself; place what it made at the extent's origin.
        const PixelArea made{target->x, target->y, vips_image_get_width(resized.get()),
                             vips_image_get_height(resized.get())};
        return placed(std::move(resized), made, area);
    }

private:
    static CGRect scaledExtent(const CGRect& r, double scale, double aspect) {
        if (coregraphics::CGRectIsInfinite(r)) return r;
        const double sx = scale * aspect, sy = scale;
        return coregraphics::CGRectMake(std::round(r.minX() * sx), std::round(r.minY() * sy),
                                        std::round(r.width() * sx), std::round(r.height() * sy));
    }
    std::shared_ptr<const CIRecipe> input_;
    double horizontal_, vertical_;
};

// Applies an affine transform. The extent is the bounding box of the moved input, and the corners
// the input does not reach are transparent.
class TransformRecipe : public CIRecipe {
public:
    TransformRecipe(std::shared_ptr<const CIRecipe> input, const coregraphics::CGAffineTransform& t)
        : CIRecipe(transformedRect(input->extent(), t), input->samplesNearest()),
          input_(std::move(input)),
          t_(t) {}
    VipsHandle evaluate(const PixelArea& area) const override {
        // This path never asks for the input's bounds, so it also works on an infinite image, and
        // it copies pixels without resampling. The size limit keeps the casts to integers exact
        // and in range.
        if (t_.a == 1 && t_.b == 0 && t_.c == 0 && t_.d == 1 && t_.tx == std::round(t_.tx) &&
            t_.ty == std::round(t_.ty) && std::abs(t_.tx) < 1e9 && std::abs(t_.ty) < 1e9) {
            // A move by whole pixels reads the input shifted back.
            const auto dx = static_cast<std::int64_t>(t_.tx), dy = static_cast<std::int64_t>(t_.ty);
            return input_->evaluate(PixelArea{area.x - dx, area.y - dy, area.width, area.height});
        }
        auto own = finiteArea(*input_);
        if (!own) return nullptr;
        VipsHandle in = input_->evaluate(*own);
        if (!in) return nullptr;
        // The transform in the pixel grids of input and output (rows counted from the top).
        const double cx = static_cast<double>(own->x), top = static_cast<double>(own->y + own->height);
        // With u and v as column and row of the input, x = cx + u and y = top - v. Put into the
        // transform, this gives the output column a·u - c·v + odx and the row -b·u + d·v + ody,
        // which is why b and c change sign in the call below. Doubling a 10 by 10 image at the
        // origin for a 10 by 10 area at (5, 5) gives odx = 0 - 5 = -5 and ody = 15 - 20 = -5.
        const double odx = t_.a * cx + t_.c * top + t_.tx - static_cast<double>(area.x);
        const double ody = static_cast<double>(area.y + area.height) - (t_.b * cx + t_.d * top + t_.ty);
        // So far out nothing of the input reaches the area.
        if (!(std::abs(odx) < 1e9 && std::abs(ody) < 1e9)) return transparent(area);
        VipsInterpolate* interpolate = vips_interpolate_new(samplesNearest() ? "nearest" : "bilinear");
        VipsArrayInt* oarea =
            vips_array_int_newv(4, 0, 0, static_cast<int>(area.width), static_cast<int>(area.height));
        VipsImage* out = nullptr;
        // The samples are premultiplied already, so they can be interpolated as they are; without
        // the flag, transparent neighbours would be handled as straight colour.
        const int status =
            vips_affine(in.get(), &out, t_.a, -t_.c, -t_.b, t_.d, "interpolate", interpolate, "oarea", oarea,
                        "odx", odx, "ody", ody, "premultiplied", TRUE, "extend", VIPS_EXTEND_BLACK, nullptr);
        // The operation holds its own references, so ours are dropped before the status is looked
        // at and a failure releases them as well.
        vips_area_unref(VIPS_AREA(oarea));
        g_object_unref(interpolate);
        if (status) return failed("affine");
        return working(VipsHandle(out));
    }

private:
    std::shared_ptr<const CIRecipe> input_;
    coregraphics::CGAffineTransform t_;
};

// Lays one image over another. Both are evaluated for the same area, so they line up without
// offsets, and either may be infinite. The extent is the union of the two, and nearest sampling is
// not carried over from the inputs.
class SourceOverRecipe : public CIRecipe {
public:
    SourceOverRecipe(std::shared_ptr<const CIRecipe> image, std::shared_ptr<const CIRecipe> background)
        : CIRecipe(unionRect(image->extent(), background->extent()), false),
          image_(std::move(image)),
          background_(std::move(background)) {}
    VipsHandle evaluate(const PixelArea& area) const override {
        VipsHandle base = background_->evaluate(area);
        VipsHandle overlay = base ? image_->evaluate(area) : nullptr;
        if (!overlay) return nullptr;
        VipsImage* out = nullptr;
        // Over keeps the overlay and adds the base weighted by one minus the overlay's alpha. Half
        // red (128, 0, 0, 128) on opaque white gives 128 + 127 = 255 for red and 127 for green and
        // blue.
        if (vips_composite2(base.get(), overlay.get(), &out, VIPS_BLEND_MODE_OVER, "premultiplied", TRUE,
                            "compositing_space", VIPS_INTERPRETATION_sRGB, nullptr)) {
            return failed("composite");
        }
        return working(VipsHandle(out));
    }

private:
    std::shared_ptr<const CIRecipe> image_, background_;
};

// Changes no pixels, only the flag that a TransformRecipe built on top of it reads. Most nodes
// with one input copy the flag from it, so the mark survives crops or blurs in between.
class NearestRecipe : public CIRecipe {
public:
    explicit NearestRecipe(std::shared_ptr<const CIRecipe> input)
        : CIRecipe(input->extent(), true), input_(std::move(input)) {}
    VipsHandle evaluate(const PixelArea& area) const override { return input_->evaluate(area); }

private:
    std::shared_ptr<const CIRecipe> input_;
};

}  // namespace

// Smallest area of whole pixels around the rectangle: x from 0.5 to 3.2 becomes 0 to 4, a width of
// 4. No area for infinite edges, NaN or coordinates from 1e12 up; below that doubles hold whole
// numbers exactly and the casts fit.
std::optional<PixelArea> CIRecipe::pixelArea(CGRect extent) {
    if (coregraphics::CGRectIsInfinite(extent)) return std::nullopt;
    const double x0 = std::floor(extent.minX()), y0 = std::floor(extent.minY());
    const double x1 = std::ceil(extent.maxX()), y1 = std::ceil(extent.maxY());
    constexpr double kLimit = 1e12;
    if (!(std::abs(x0) < kLimit && std::abs(y0) < kLimit && std::abs(x1) < kLimit && std::abs(y1) < kLimit)) {
        return std::nullopt;
    }
    return PixelArea{static_cast<std::int64_t>(x0), static_cast<std::int64_t>(y0),
                     static_cast<std::int64_t>(std::max(x1 - x0, 0.0)),
                     static_cast<std::int64_t>(std::max(y1 - y0, 0.0))};
}

std::shared_ptr<const CIRecipe> CIRecipe::bitmap(coregraphics::RGBAPixels pixels, bool nearest) {
    startVips();
    if (pixels.width <= 0 || pixels.height <= 0 ||
        pixels.rgba.size() != static_cast<std::size_t>(pixels.width) * pixels.height * 4) {
        return nullptr;
    }
    bool opaque = true;
    // Stops at the first alpha below 255. The flag spares BitmapRecipe the premultiplication at
    // each evaluation.
    for (std::size_t i = 3; opaque && i < pixels.rgba.size(); i += 4) opaque = pixels.rgba[i] == 255;
    // libvips reads the pixels where they are; they go when the image closes.
    auto* held = new std::vector<std::uint8_t>(std::move(pixels.rgba));
    VipsImage* image = vips_image_new_from_memory(held->data(), held->size(), pixels.width, pixels.height, 4,
                                                  VIPS_FORMAT_UCHAR);
    // Until the signal below is connected nothing else owns the vector, so this path has to delete
    // it.
    if (!image) {
        delete held;
        return logFailure("new_from_memory");
    }
    g_signal_connect(image, "postclose", G_CALLBACK(+[](VipsImage*, gpointer data) {
                         delete static_cast<std::vector<std::uint8_t>*>(data);
                     }),
                     held);
    VipsImage* tagged = nullptr;
    const int status = vips_copy(image, &tagged, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr);
    // The copy keeps the memory image alive, so the pixels last as long as tagged does. If the
    // copy failed, this drops the last reference, and closing the image frees the vector.
    g_object_unref(image);
    if (status) return logFailure("copy");
    return std::make_shared<BitmapRecipe>(VipsHandle(tagged), pixels.width, pixels.height, opaque, nearest);
}

std::shared_ptr<const CIRecipe> CIRecipe::constantColor(double red, double green, double blue, double alpha) {
    startVips();
    // Components outside 0 to 1 are held to the range, and NaN or infinity counts as 0.
    auto unit = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; };
    return std::make_shared<ConstantRecipe>(unit(red), unit(green), unit(blue), unit(alpha));
}

std::shared_ptr<const CIRecipe> CIRecipe::clamp(std::shared_ptr<const CIRecipe> input) {
    if (!input) return nullptr;
    // An image without bounds has no edges to repeat, and ClampRecipe could not read it whole.
    if (coregraphics::CGRectIsInfinite(input->extent())) return input;
    return std::make_shared<ClampRecipe>(std::move(input));
}

std::shared_ptr<const CIRecipe> CIRecipe::crop(std::shared_ptr<const CIRecipe> input, CGRect rect) {
    if (!input) return nullptr;
    return std::make_shared<CropRecipe>(std::move(input), rect);
}

std::shared_ptr<const CIRecipe> CIRecipe::gaussianBlur(std::shared_ptr<const CIRecipe> input, double sigma) {
    if (!input) return nullptr;
    return std::make_shared<BlurRecipe>(std::move(input),
                                        std::isfinite(sigma) ? std::clamp(sigma, 0.0, 500.0) : 0.0);
}

std::shared_ptr<const CIRecipe> CIRecipe::exposure(std::shared_ptr<const CIRecipe> input, double ev) {
    if (!input) return nullptr;
    return std::make_shared<ExposureRecipe>(std::move(input),
                                            std::isfinite(ev) ? std::clamp(ev, -30.0, 30.0) : 0.0);
}

std::shared_ptr<const CIRecipe> CIRecipe::lanczos(std::shared_ptr<const CIRecipe> input, double scale,
                                                  double aspectRatio) {
    if (!input) return nullptr;
    // Zero stands for a factor that cannot be used: negative, zero or not finite. LanczosRecipe
    // answers it with a transparent image and an empty extent.
    auto usable = [](double v) { return std::isfinite(v) && v > 0 ? std::min(v, 1e4) : 0.0; };
    return std::make_shared<LanczosRecipe>(std::move(input), usable(scale), usable(aspectRatio));
}

std::shared_ptr<const CIRecipe> CIRecipe::transform(std::shared_ptr<const CIRecipe> input,
                                                    const coregraphics::CGAffineTransform& t) {
    if (!input) return nullptr;
    if (!(std::isfinite(t.a) && std::isfinite(t.b) && std::isfinite(t.c) && std::isfinite(t.d) &&
          std::isfinite(t.tx) && std::isfinite(t.ty)) ||
        t.a * t.d - t.b * t.c == 0) {
        return nullptr;
    }
    return std::make_shared<TransformRecipe>(std::move(input), t);
}

std::shared_ptr<const CIRecipe> CIRecipe::sourceOver(std::shared_ptr<const CIRecipe> image,
                                                     std::shared_ptr<const CIRecipe> background) {
    if (!image || !background) return nullptr;
    return std::make_shared<SourceOverRecipe>(std::move(image), std::move(background));
}

std::shared_ptr<const CIRecipe> CIRecipe::samplingNearest(std::shared_ptr<const CIRecipe> input) {
    if (!input) return nullptr;
    return std::make_shared<NearestRecipe>(std::move(input));
}

// Evaluates the recipe over the rectangle, widened to whole pixels, and copies the result into a
// new bitmap. This is where the pixels are computed: evaluate mostly links up libvips operations,
// which run when the image is written to memory.
std::shared_ptr<coregraphics::CGImage> CIRecipe::render(const CIRecipe& recipe, CGRect rect) {
    startVips();
    auto area = pixelArea(rect);
    if (!area || area->width <= 0 || area->height <= 0 ||
        !coregraphics::CGImage::isAcceptableSize(area->width, area->height)) {
        foundation::NSLog("CoreImage: no bitmap of %@", {coregraphics::CGRectDescription(rect)});
        return nullptr;
    }
    VipsHandle image = recipe.evaluate(*area);
    if (!image) return nullptr;
    image = working(std::move(image));
    if (!image) return nullptr;
    std::size_t length = 0;
    // The buffer comes from GLib's allocator and belongs to this function from here on, so each
    // later path must reach g_free.
    auto* data = static_cast<std::uint8_t*>(vips_image_write_to_memory(image.get(), &length));
    if (!data) return logFailure("write_to_memory");
    const auto width = static_cast<int>(area->width), height = static_cast<int>(area->height);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    std::shared_ptr<coregraphics::CGImage> bitmap;
    // cairo returns a surface in an error state, not null, when it cannot create one. The length
    // check makes sure the loop below does not read beyond the buffer.
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
        length == static_cast<std::size_t>(width) * height * 4) {
        cairo_surface_flush(surface);
        unsigned char* base = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const std::uint8_t* in = data;
        for (int y = 0; y < height; ++y) {
            // cairo may pad its rows, so each one is found through the stride, while the libvips
            // buffer has no gaps and is read straight through.
            auto* row = reinterpret_cast<std::uint32_t*>(base + static_cast<std::ptrdiff_t>(y) * stride);
            for (int x = 0; x < width; ++x, in += 4) {
                // Premultiplied already; a colour above its alpha (rounding) is held to it.
                const std::uint32_t a = in[3];
                // cairo's pixel is one native-endian 32-bit number with alpha on top. The samples
                // 200, 100, 50, 128 become 0x80806432, with red held to 128.
                row[x] = (a << 24) | (std::min<std::uint32_t>(in[0], a) << 16) |
                         (std::min<std::uint32_t>(in[1], a) << 8) | std::min<std::uint32_t>(in[2], a);
            }
        }
        // Tells cairo that its memory was written directly; without it, cairo might go on using
        // older content it has cached.
        cairo_surface_mark_dirty(surface);
        bitmap = std::make_shared<coregraphics::CGImage>(surface);
    }
    // Reached on success and on failure alike, with bitmap still null in the second case.
    cairo_surface_destroy(surface);
    g_free(data);
    return bitmap;
}

}  // namespace coreimage
