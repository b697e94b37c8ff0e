#include "make_templates/builder_run.h"

#include <exception>
#include <iostream>
#include <system_error>

#include <QMessageBox>

#include "config/config_file.h"
#include "config/paths.h"
#include "config/region.h"
#include "config/settings.h"
#include "make_templates/template_tool.h"
#include "ocr/png_io.h"
#include "ocr/readers.h"
#include "ocr/segmentation.h"
#include "ocr/unknown_characters.h"
#include "winapi/game_window.h"

namespace make_templates {

namespace {

QString qstr(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

QString qpath(const std::filesystem::path& path) {
    return QString::fromStdU16String(path.u16string());
}

std::ostream& out_of(const BuilderEnv& env) {
    return env.out ? *env.out : std::cout;
}

void error_box(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::critical(parent, title, text);
}

// Offers the characters of `mode` that the tracker kept because no template matched them. Each one
// labelled becomes a template and leaves the unknown folder.
void offer_unknown(const std::filesystem::path& base_dir, Mode mode, QWidget* parent, std::ostream& out) {
    const ocr::TemplateKind kind = mode == Mode::Exp ? ocr::TemplateKind::Exp : ocr::TemplateKind::Level;
    std::vector<ocr::GrayImage> segments;
    std::vector<std::filesystem::path> sources;
    for (ocr::UnknownSegment& kept :
         ocr::list_unknown_segments(base_dir / config::TEMPLATE_DIR_NAME / "unknown")) {
        if (kept.kind == kind) {
            segments.push_back(std::move(kept.image));
            sources.push_back(std::move(kept.file));
        }
    }
    if (segments.empty()) {
        return;
    }
    const std::filesystem::path template_dir =
        base_dir / std::filesystem::path(std::string(mode_info(mode).template_dir));
    std::error_code ec;
    std::filesystem::create_directories(template_dir, ec);
    const std::size_t n = segments.size();
    const QString label = QStringLiteral("%1 %2 seen while tracking \u2014 %3")
                              .arg(n)
                              .arg(n == 1 ? QStringLiteral("character") : QStringLiteral("characters"))
                              .arg(mode == Mode::Exp ? QStringLiteral("EXP") : QStringLiteral("level"));
    out << "[" << label.toStdString() << "]" << std::endl;
    TemplateTool tool(std::move(segments), template_dir, mode, parent, label, out, std::move(sources));
    tool.run();
}

} // namespace

void main(const std::filesystem::path& base_dir, QWidget* parent, const QStringList& args,
          const BuilderEnv& env) {
    // Characters met while tracking come first: they are what stopped the readings.
    const bool exp_only = args.contains(QStringLiteral("--exp"));
    const bool level_only = !exp_only && args.contains(QStringLiteral("--level"));
    if (!level_only) {
        offer_unknown(base_dir, Mode::Exp, parent, out_of(env));
    }
    if (!exp_only) {
        offer_unknown(base_dir, Mode::Level, parent, out_of(env));
    }
    if (exp_only) {
        _run_for_mode(base_dir, Mode::Exp, parent, qstr(mode_info(Mode::Exp).alone_label), env);
    } else if (level_only) {
        _run_for_mode(base_dir, Mode::Level, parent, qstr(mode_info(Mode::Level).alone_label), env);
    } else {
        _run_for_mode(base_dir, Mode::Exp, parent, qstr(mode_info(Mode::Exp).step_label), env);
        _run_for_mode(base_dir, Mode::Level, parent, qstr(mode_info(Mode::Level).step_label), env);
    }
    out_of(env) << "Done." << std::endl;
}

void _run_for_mode(const std::filesystem::path& base_dir, Mode mode, QWidget* parent,
                   const QString& phase_label, const BuilderEnv& env) {
    std::ostream& out = out_of(env);
    const ModeInfo& info = mode_info(mode);
    const std::filesystem::path source = base_dir / std::filesystem::path(std::string(info.source_image));
    const std::filesystem::path template_dir =
        base_dir / std::filesystem::path(std::string(info.template_dir));

    std::error_code ec;
    std::filesystem::create_directories(template_dir, ec);
    if (ec || !std::filesystem::is_directory(template_dir)) {
        error_box(parent, QStringLiteral("Cannot Create Folder"),
                  QStringLiteral("%1 could not be created.\n\n%2")
                      .arg(qpath(template_dir),
                           QString::fromStdString(ec ? ec.message() : "A file is in the way.")));
        return;
    }

    const std::string title = config::game_window_title(config::load_config());
    const bool visible =
        env.game_visible ? env.game_visible(title) : winapi::is_game_or_magpie_visible(title);
    if (!visible) {
        error_box(
            parent, QStringLiteral("Game Not Open"),
            QStringLiteral("Velmorra window not found.\n\nPlease log into Velmorra and have the game window "
                           "open (not minimized), then try Rebuild Templates again. The tracker needs to see "
                           "the HUD to capture a sample of the digits."));
        return;
    }

    _try_capture_preprocessed(mode, out);

    if (!std::filesystem::exists(source, ec)) {
        error_box(
            parent, QStringLiteral("Missing Image"),
            QStringLiteral("%1 not found.\n\nThe capture failed even though the game is open. Check the log "
                           "for details, and verify that the EXP and Level regions are configured "
                           "(\u2699 > Reset Regions > Auto-detect).")
                .arg(qpath(source.filename())));
        return;
    }

    std::vector<ocr::GrayImage> segments;
    try {
        segments =
            ocr::segment_exp_image(ocr::read_png_gray(source, ocr::PREPARED_IMAGE_LIMITS), info.min_width);
    } catch (const std::exception& e) {
        error_box(
            parent, QStringLiteral("Unreadable Image"),
            QStringLiteral("%1 could not be read.\n\n%2").arg(qpath(source), QString::fromUtf8(e.what())));
        return;
    }

    out << "[" << phase_label.toStdString() << "] found " << segments.size() << " segments." << std::endl;
    if (segments.empty()) {
        error_box(
            parent, QStringLiteral("No Segments"),
            QStringLiteral("No digit segments found in the captured image.\n\nThis usually means the capture "
                           "region doesn't line up with the HUD \u2014 move the game so it's fully visible, "
                           "run \u2699 > Reset Regions > Auto-detect, then try Rebuild Templates again."));
        return;
    }

    TemplateTool tool(std::move(segments), template_dir, mode, parent, phase_label, out);
    tool.run();
}

bool _try_capture_preprocessed(Mode mode, std::ostream& out) {
    const std::string name(mode_info(mode).name);
    try {
        const config::Config cfg = config::load_config();
        const std::string key(
            config::region_key_name(mode == Mode::Level ? config::RegionKey::LEVEL : config::RegionKey::EXP));
        const auto it = cfg.find(key);
        const bool absent = it == cfg.end() || it->is_null() || (it->is_object() && it->empty());
        if (absent) {
            out << "  Pre-capture for " << name << " skipped: no region configured." << std::endl;
            return false;
        }
        const std::optional<config::Region> region = config::setting_region(cfg, key);
        if (!region) {
            throw std::runtime_error(key + " is not a valid region: " + it->dump());
        }
        if (mode == Mode::Level) {
            (void)ocr::ocr_level(*region);
        } else {
            (void)ocr::ocr_exp(*region);
        }
        out << "  Pre-capture for " << name << " succeeded." << std::endl;
        return true;
    } catch (const std::exception& e) {
        out << "  Pre-capture for " << name << " failed: " << e.what() << std::endl;
        return false;
    }
}

} // namespace make_templates
