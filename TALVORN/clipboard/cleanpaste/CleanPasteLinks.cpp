// The link step of the clean-paste engine: tracking parameters and redirect links.
#include "TALVORN/clipboard/cleanpaste/CleanPasteCleaner.h"

#include <QRegularExpression>
#include <QUrl>

namespace talvorn {

namespace {

// The names are dropped only at these domains and their subdomains. Both lists must be in lower
// case, because only the host and name being tested are lowered.
struct SiteRule {
    QStringList domains;
    QSet<QString> names;
};

// An empty pathPrefix accepts any path. The key is the query name whose value holds the target,
// and its case counts.
struct RedirectRule {
    QStringList domains;
    QString pathPrefix;
    QString key;
};

// These names are dropped at any host, so a name that means something to an ordinary page belongs
// in siteParameters instead. Entries must be lower case, since isTrackingParameter lowers the name
// before looking it up.
const QSet<QString>& trackingParameters() {
    static const QSet<QString> names{
        "gclid", "gclsrc", "dclid", "gbraid", "wbraid", "gad_source", "gad_campaignid", "srsltid", "_ga", "_gl", "_gac",
        "fbclid", "msclkid", "yclid", "ysclid", "twclid", "ttclid", "li_fat_id", "epik", "qclid", "sccid", "rdt_cid",
        "igshid", "igsh", "mibextid", "s_cid", "s_kwcid", "ef_id", "cmpid", "ncid", "ocid", "cvid", "oicd", "icid",
        "irclickid", "irgwc", "ir_campaignid", "ir_adid", "ir_partnerid", "wickedid", "rb_clickid", "zanpid", "dicbo",
        "tblci", "obclid", "vmcid", "dm_i", "mkcid", "mkevt", "mkrid", "campid", "toolid", "customid", "_trksid",
        "_trkparms", "amdata", "mc_cid", "mc_eid", "mc_tc", "mkt_tok", "_hsenc", "_hsmi", "hsctatracking", "__hstc",
        "__hssc", "__hsfp", "_kx", "ck_subscriber_id", "ml_subscriber", "ml_subscriber_hash", "_bta_tid", "_bta_c",
        "oly_anon_id", "oly_enc_id", "vero_id", "vero_conv", "sc_src", "sc_lid", "sc_llid", "sc_uid", "sc_eh",
        "sc_customer", "trk_contact", "trk_msg", "trk_module", "trk_sid", "mbid", "sr_share", "soc_src", "soc_trk",
        "wt.mc_id", "wt_mc_id", "wt.mc_ev", "ns_campaign", "ns_mchannel", "ns_source", "ns_linkname", "ns_fee",
        "at_campaign", "at_medium", "at_source", "at_content", "at_custom1", "at_custom2", "at_custom3", "at_custom4",
        "hmb_campaign", "hmb_medium", "hmb_source", "_branch_match_id", "_branch_referrer", "ref_src", "ref_url",
        "referrer_url", "cmp_id", "email_source", "email_campaign", "__s", "_openstat", "rtd_hash", "elqtrackid",
        "elqtrack", "elq", "elqaid", "elqat", "elqcampaignid", "sfmc_id", "sfmc_activityid", "sfmc_sub", "sfmc_journey",
        "et_rid", "et_cid", "spm", "scm", "pvid", "algo_pvid", "algo_expid", "btsid", "ws_ab_test", "action_object_map",
        "action_type_map", "action_ref_map", "fb_action_ids", "fb_action_types", "fb_ref", "fb_source", "fb_comment_id",
        "guccounter", "guce_referrer", "guce_referrer_sig", "tt_content", "tt_medium", "share_id", "shared_via",
        "click_id", "clickid", "iclid", "unicorn_click_id", "gs_lcp", "gs_lcrp", "sxsrf"};
    return names;
}

// Matches the start of a name at any host: "utm_" covers "utm_source" and whatever else begins
// that way.
const QStringList& trackingPrefixes() {
    static const QStringList prefixes{"utm_", "pk_", "mtm_", "matomo_", "piwik_", "hsa_", "__utm", "itm_", "stm_", "_hs"};
    return prefixes;
}

// Common words such as "keywords" and "language" are here because the list is consulted only after
// isStoreHost accepts the host. Elsewhere they stay unless another list names them.
const QSet<QString>& storeParameters() {
    static const QSet<QString> names{"tag", "ref", "ref_", "qid", "sr", "sprefix", "crid", "dib", "dib_tag", "keywords",
                                     "linkcode", "linkid", "camp", "creative", "creativeasin", "ascsubtag", "content-id",
                                     "_encoding", "social_share", "starsleft", "skiptwisterog", "sbo", "spia", "hydadcr",
                                     "adgrpid", "store_ref", "language", "pd_rd_w", "pd_rd_wg", "pd_rd_r", "pd_rd_i",
                                     "pd_rd_p"};
    return names;
}

// Used for the query names of search pages only. redirectRules keeps its own list, so a domain
// added here does not get its redirects unwrapped.
const QStringList& searchDomains() {
    static const QStringList domains{"google.com", "google.co.uk", "google.de", "google.cz", "google.fr",
                                     "google.es", "google.it", "google.ca", "google.com.au"};
    return domains;
}

// Every entry that matches the host applies, not just the first. A link at play.google.com is held
// against its own names and those of google.com.
const QList<SiteRule>& siteParameters() {
    static const QList<SiteRule> rules{
        {{"youtube.com", "youtu.be"}, {"si", "feature", "pp", "ab_channel", "embeds_referring_euri", "source_ve_path", "embeds_euri", "embeds_origin"}},
        {{"spotify.com", "spotify.link"}, {"si", "nd", "dl_branch", "context", "pi"}},
        {{"x.com", "twitter.com"}, {"s", "t", "src", "cxt", "cn"}},
        {{"facebook.com", "fb.com", "fb.watch", "messenger.com"},
         {"__cft__", "__tn__", "rdid", "share_url", "sfnsn", "__xts__", "comment_tracking", "hc_ref", "fref", "ref", "eav", "paipv",
          "extid", "notif_id", "notif_t", "mibextid", "sfns"}},
        {{"instagram.com"}, {"igsh", "igshid", "img_index_ref", "hl_ref"}},
        {{"threads.net", "threads.com"}, {"xmt", "slof"}},
        {{"linkedin.com"}, {"trk", "trackingid", "lipi", "midtoken", "midsig", "trkemail", "eid", "rcm", "refid", "lici", "li_source", "li_medium"}},
        {{"reddit.com"}, {"share_id", "rdt", "$deep_link", "$3p", "correlation_id", "ref", "ref_source", "ref_campaign", "context"}},
        {searchDomains(),
         {"ved", "ei", "uact", "sca_esv", "sca_upv", "sei", "iflsig", "oq", "aqs", "sourceid", "sclient", "rlz", "bih", "biw", "dpr",
          "gs_ssp", "ictx", "source", "client", "gs_lp", "stick", "fbs"}},
        {{"bing.com"}, {"cvid", "form", "pq", "qs", "sc", "sk", "sp", "ghsh", "ghacc", "ghpl", "lq", "filters"}},
        {{"medium.com"}, {"source", "sk"}},
        {{"substack.com"}, {"r", "triedredirect", "showwelcome"}},
        {{"nytimes.com"}, {"smid", "smtyp", "unlocked_article_code", "sgrp"}},
        {{"apple.com"}, {"uo", "at", "ct", "itscg", "itsct"}},
        {{"play.google.com"}, {"referrer", "pcampaignid"}},
        {{"etsy.com"},
         {"click_key", "click_sum", "ref", "pro", "frs", "ga_order", "ga_search_type", "ga_view_type", "ga_search_query", "sts",
          "organic_search_click", "plkey", "content_source", "logging_key"}},
        {{"ebay.com", "ebay.de", "ebay.co.uk"}, {"_from", "hash", "epid", "itmmeta", "itmprp"}},
        {{"booking.com"},
         {"aid", "label", "sid", "srpvid", "srepoch", "ucfs", "all_sr_blocks", "highlighted_blocks", "hpos", "hapos", "sr_order",
          "sr_pri_blocks", "from_sustainable_property_sr", "from"}},
    };
    return rules;
}

// At these hosts the whole query is dropped without looking at the names, though itemPageHosts
// narrows this for some of them.
const QStringList& wholeQueryHosts() {
    static const QStringList hosts{"tiktok.com", "aliexpress.com", "aliexpress.us"};
    return hosts;
}

// For these hosts the whole query goes only when the path contains "/item/". On their other pages,
// such as a search, the parameters are judged one by one.
const QStringList& itemPageHosts() {
    static const QStringList hosts{"aliexpress.com", "aliexpress.us"};
    return hosts;
}

// Rules are tried in order and one host may have several: a "/url" link is first searched for "q"
// and then for "url".
const QList<RedirectRule>& redirectRules() {
    static const QStringList google{"google.com", "google.co.uk", "google.de", "google.cz", "google.fr", "google.es", "google.it"};
    static const QList<RedirectRule> rules{
        {google, "/url", "q"},
        {google, "/url", "url"},
        {{"l.facebook.com", "lm.facebook.com", "l.messenger.com"}, "/l.php", "u"},
        {{"l.instagram.com"}, {}, "u"},
        {{"youtube.com"}, "/redirect", "q"},
        {{"safelinks.protection.outlook.com"}, {}, "url"},
        {{"slack-redir.net"}, "/link", "url"},
        {{"steamcommunity.com"}, "/linkfilter/", "url"},
        {{"t.umblr.com"}, "/redirect", "z"},
        {{"out.reddit.com"}, {}, "url"},
    };
    return rules;
}

// A link split into the parts the step needs, each as written.
struct LinkParts {
    // Prefix, path, query with its "?" put back, and fragment join up to the link as it was
    // written. cleanLink relies on this when it rebuilds a link; host is an extra copy for
    // matching only.
    QString prefix;   // scheme, "://" and authority
    QString host;     // lower-cased
    QString path;     // percent-encoded
    // No value means there is no "?" at all, which differs from an empty query after one.
    std::optional<QString> query;
    QString fragment; // with its "#"
};

// Cuts the link at its separators without normalising it, so the parts that are not removed keep
// their spelling and encoding. Fails without a scheme or a host.
std::optional<LinkParts> split(const QString& link) {
    const qsizetype schemeEnd = link.indexOf(QStringLiteral("://"));
    if (schemeEnd <= 0)
        return std::nullopt;
    const qsizetype authorityStart = schemeEnd + 3;
    qsizetype authorityEnd = authorityStart;
    while (authorityEnd < link.size() && link.at(authorityEnd) != u'/' && link.at(authorityEnd) != u'?' && link.at(authorityEnd) != u'#')
        ++authorityEnd;
    LinkParts parts;
    parts.prefix = link.left(authorityEnd);
    QString authority = link.mid(authorityStart, authorityEnd - authorityStart);
    // User information before the last "@" is left out of the host, so rules are matched against
    // the host really addressed.
    if (const qsizetype at = authority.lastIndexOf(u'@'); at >= 0)
        authority = authority.mid(at + 1);
    // An IPv6 host is taken with its brackets before a port is looked for, since it contains
    // colons itself. If the closing bracket is missing, the host comes out empty and the split
    // fails.
    if (authority.startsWith(u'[')) {
        parts.host = authority.left(authority.indexOf(u']') + 1);
    } else if (const qsizetype colon = authority.indexOf(u':'); colon >= 0) {
        parts.host = authority.left(colon);
    } else {
        parts.host = authority;
    }
    parts.host = parts.host.toLower();
    if (parts.host.isEmpty())
        return std::nullopt;
    QString rest = link.mid(authorityEnd);
    // The fragment has to be cut before the query, because a "?" behind the "#" belongs to the
    // fragment: "/p#a?b" has no query.
    if (const qsizetype hash = rest.indexOf(u'#'); hash >= 0) {
        parts.fragment = rest.mid(hash);
        rest.truncate(hash);
    }
    if (const qsizetype question = rest.indexOf(u'?'); question >= 0) {
        parts.query = rest.mid(question + 1);
        rest.truncate(question);
    }
    parts.path = rest;
    return parts;
}

// Only percent sequences are decoded; a "+" stays a plus and does not become a space.
QString decoded(const QString& text) {
    return QUrl::fromPercentEncoding(text.toUtf8());
}

// Empty items are kept, so "a=1&&b=2" gives three and the doubled "&" survives when they are
// joined again.
QStringList queryItems(const std::optional<QString>& query) {
    if (!query || query->isEmpty())
        return {};
    return query->split(u'&');
}

// An item without "=" is all name. The name is still encoded here; callers decode it before
// comparing.
QString itemName(const QString& item) {
    const qsizetype equals = item.indexOf(u'=');
    return equals < 0 ? item : item.left(equals);
}

// Decides whether a redirect value may replace the link. A relative path or a search word has no
// "://" and fails, and so does a scheme other than http or https.
bool isWebLink(const QString& text) {
    const auto parts = split(text);
    if (!parts)
        return false;
    const QString scheme = text.left(text.indexOf(QStringLiteral("://"))).toLower();
    return (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) && !parts->host.isEmpty();
}

// Finds the address a redirect link carries, or nothing if no rule fits and the link should be
// cleaned as it is.
std::optional<QString> redirectTarget(const LinkParts& parts) {
    for (const RedirectRule& rule : redirectRules()) {
        if (!CleanPasteCleaner::hostMatches(parts.host, rule.domains))
            continue;
        if (!rule.pathPrefix.isEmpty() && !decoded(parts.path).startsWith(rule.pathPrefix))
            continue;
        const QStringList items = queryItems(parts.query);
        for (const QString& item : items) {
            if (decoded(itemName(item)) != rule.key)
                continue;
            const qsizetype equals = item.indexOf(u'=');
            // Only the first item with the key is tried. If it holds no web link, the next rule
            // gets its turn: with "q=shoes" and an address in "url", the second "/url" rule finds
            // the target.
            if (equals < 0)
                break;
            // Decoded exactly once. A redirect nested in the value keeps its own inner encoding,
            // which is undone when cleanLink comes round to it.
            const QString value = decoded(item.mid(equals + 1));
            if (isWebLink(value))
                return value;
            break;
        }
    }
    return std::nullopt;
}

} // namespace

// The added dot keeps the match on whole labels: "m.youtube.com" belongs to "youtube.com", while
// "notyoutube.com" does not. The domains must be given in lower case.
bool CleanPasteCleaner::hostMatches(const QString& host, const QStringList& domains) {
    const QString lower = host.toLower();
    for (const QString& domain : domains)
        if (lower == domain || lower.endsWith(u'.' + domain))
            return true;
    return false;
}

bool CleanPasteCleaner::isStoreHost(const QString& host) {
    const QStringList pieces = host.toLower().split(u'.', Qt::SkipEmptyParts);
    return pieces.contains(QStringLiteral("amazon")) && !pieces.contains(QStringLiteral("aws"));
}

// Expects the name alone, already decoded. The general lists are asked first, then those that
// depend on the host; case does not matter.
bool CleanPasteCleaner::isTrackingParameter(const QString& name, const QString& host) {
    const QString n = name.toLower();
    if (trackingParameters().contains(n))
        return true;
    for (const QString& prefix : trackingPrefixes())
        if (n.startsWith(prefix))
            return true;
    // The prefixes catch numbered or varied names beyond the list, such as those starting with
    // "hv". They are too short to be tested at every host.
    if (isStoreHost(host) && (storeParameters().contains(n) || n.startsWith(QStringLiteral("pf_rd_"))
                              || n.startsWith(QStringLiteral("pd_rd_")) || n.startsWith(QStringLiteral("hv"))))
        return true;
    for (const SiteRule& rule : siteParameters())
        if (hostMatches(host, rule.domains) && rule.names.contains(n))
            return true;
    return false;
}

// Unwraps redirects first, then cleans the link it arrives at. Returns nothing if the outcome
// equals the link given, so a value always means a change.
std::optional<CleanPasteCleaner::LinkCleaning> CleanPasteCleaner::cleanLink(const QString& link) {
    QString current = link;
    int hops = 0;
    while (true) {
        const QString lower = current.toLower();
        // cleanLinks also passes bare hosts. They get a scheme just so split can read them, and it
        // is taken off again before the result is returned.
        const bool prepended = !lower.startsWith(QStringLiteral("http://")) && !lower.startsWith(QStringLiteral("https://"));
        const QString parsed = prepended ? QStringLiteral("https://") + current : current;
        auto parts = split(parsed);
        if (!parts) {
            if (current == link)
                return std::nullopt;
            return LinkCleaning{current, 0, hops};
        }
        // Tested before the parameters, since those of the outer link vanish along with it. The
        // target then goes through the loop as a link of its own.
        if (const auto target = redirectTarget(*parts)) {
            ++hops;
            current = *target;
            // Three hops bound the loop for redirects nested in one another. The third target is
            // returned as it stands, without cleaning its parameters.
            if (hops == 3)
                return LinkCleaning{current, 0, hops};
            continue;
        }
        int removed = 0;
        bool changed = false;
        const QStringList items = queryItems(parts->query);
        if (!items.isEmpty()) {
            QStringList kept;
            // Leaving kept empty makes the code below count every item as removed.
            if (hostMatches(parts->host, wholeQueryHosts())
                && (!hostMatches(parts->host, itemPageHosts()) || decoded(parts->path).contains(QStringLiteral("/item/")))) {
                // Every item goes.
            } else {
                for (const QString& item : items) {
                    const QString raw = itemName(item);
                    const QString name = decoded(raw);
                    // The decoded name is compared, so "utm%5Fsource" is recognised as
                    // "utm_source". What is kept is the item as written, with its encoding intact.
                    if (!isTrackingParameter(name.isEmpty() && !raw.isEmpty() ? raw : name, parts->host))
                        kept.append(item);
                }
            }
            removed = int(items.size() - kept.size());
            if (removed > 0) {
                // Dropping the query altogether when nothing is kept takes the "?" away too.
                parts->query = kept.isEmpty() ? std::nullopt : std::optional<QString>(kept.join(u'&'));
                changed = true;
            }
        }
        // Store links also carry a reference in the path: "/dp/X/ref=abc" becomes "/dp/X". It
        // counts as one more removal.
        if (isStoreHost(parts->host)) {
            static const QRegularExpression storePath(QStringLiteral("/ref=[^/?#]*"));
            const QRegularExpressionMatch match = storePath.match(parts->path);
            if (match.hasMatch()) {
                parts->path.remove(match.capturedStart(), match.capturedLength());
                ++removed;
                changed = true;
            }
        }
        // Starting from current means a target that needed no cleaning is returned exactly as the
        // redirect gave it.
        QString result = current;
        if (changed) {
            result = parts->prefix + parts->path + (parts->query ? u'?' + *parts->query : QString()) + parts->fragment;
            if (prepended)
                result = result.mid(8);
        }
        if (result == link)
            return std::nullopt;
        return LinkCleaning{result, removed, hops};
    }
}

// Cleans the links within running text and adds up what was removed and how many redirects were
// unwrapped.
CleanPasteCleaner::LinkCleaning CleanPasteCleaner::cleanLinks(const QString& text) {
    LinkCleaning total{text, 0, 0};
    // A quick way out for most text: parameters and redirect targets need a "?", and the store
    // reference needs "/ref=", so without either no link could change.
    if (!text.contains(u'?') && !text.contains(QStringLiteral("/ref=")))
        return total;
    // Links with a scheme, and bare host names with a dot and a path or query; a mail address
    // (preceded by "@") is never a link here.
    static const QRegularExpression links(QStringLiteral(
        R"((?<![@\w.-])(?:(?:https?://)[^\s<>"]+|(?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?\.)+[a-z]{2,}(?::\d+)?[/?][^\s<>"]*))"),
        QRegularExpression::CaseInsensitiveOption);
    // Start and length of each link in the original text, in ascending order. They are collected
    // before anything is replaced, so the matching never runs over altered text.
    QList<std::pair<qsizetype, qsizetype>> ranges;
    for (auto it = links.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        qsizetype start = match.capturedStart();
        qsizetype length = match.capturedLength();
        // Sentence punctuation and unbalanced closing brackets after a link are not part of it.
        while (length > 0) {
            // One character goes per pass and the rest is judged again. From "(see
            // host.com/p?a=1)." the match loses the full stop and then the bracket, whereas
            // "host.com/p?q=(x)" keeps its balanced one.
            const QChar last = text.at(start + length - 1);
            const QStringView candidate = QStringView(text).mid(start, length);
            if (QStringLiteral(".,;:!?'\"").contains(last)) {
                --length;
            } else if (last == u')' && candidate.count(u'(') < candidate.count(u')')) {
                --length;
            } else if (last == u']' && candidate.count(u'[') < candidate.count(u']')) {
                --length;
            } else {
                break;
            }
        }
        if (length > 0)
            ranges.append({start, length});
    }
    // Working from the last link to the first keeps the earlier positions valid although a
    // replacement changes the length: shortening a link at 40 does not move one at 5.
    for (auto it = ranges.crbegin(); it != ranges.crend(); ++it) {
        // Read from the untouched text, to which the ranges refer, while the replacement goes into
        // total.text.
        const QString written = text.mid(it->first, it->second);
        const auto cleaned = cleanLink(written);
        if (!cleaned)
            continue;
        total.text.replace(it->first, it->second, cleaned->text);
        total.removed += cleaned->removed;
        total.hops += cleaned->hops;
    }
    return total;
}

} // namespace talvorn
