#!/usr/bin/python3
"""Writes a corpus of test messages with the values a reader should see.

Usage: generate_corpus.py OUTPUT_DIR [COUNT] [--large-attachments]

Every message is built from known texts (subject, sender, recipients, text
and HTML bodies, attachment names and contents) and then written in one of
the forms real senders use: legacy Chinese, Japanese and Western charsets,
mislabelled UTF-8, RFC 2047 words split in the middle of a character or
padded and run together, RFC 2231 file names, padded base64 chunks, groups,
nested messages. OUTPUT_DIR/manifest.jsonl holds one line per message with
the intended values; the messages are OUTPUT_DIR/NNNN.eml.
--large-attachments adds attachments of 50 KB to 700 KB to the mix, for a
corpus of the sizes real mailboxes hold (the benchmarks use it).
"""
import base64
import datetime
import json
import pathlib
import random
import sys
from email.utils import format_datetime

CRLF = "\r\n"
LARGE_ATTACHMENTS = False

# Texts per charset; each must be encodable in it.
TEXTS = {
    "utf-8": ["你好，世界！这是一封测试邮件。", "会议纪要 📅 第三季度", "Grüße aus Köln – 欢迎", "日本語と中文の混在テキスト"],
    "gb2312": ["关于召开年度总结大会的通知", "请查收附件中的报价单", "今天天气很好，我们去公园散步吧"],
    "gbk": ["朱镕基同志的讲话稿", "喆和堃的名字用字", "镕铸未来——第二期"],
    "gb18030": ["表情😀与罕用字𠀀", "GB18030 四字节：𡃁𠮷"],
    "big5": ["臺灣資訊科技研討會", "繁體中文測試郵件", "價格：€25（含稅）"],
    "big5-hkscs": ["香港字㗎測試", "廣東話：佢哋㗎"],
    "iso-2022-jp": ["会議のお知らせ①②③", "株式会社㈱テスト", "日本語のメールです。カタカナ"],
    "shift_jis": ["お疲れ様です。①", "資料を送付します"],
    "euc-kr": ["안녕하세요 회의 안내", "한국어 테스트 메일"],
    "windows-1252": ["Café “quoted” – costs €5", "Déjà vu, naïve façade"],
    "windows-1251": ["Привет, мир! Отчёт за квартал", "Совещание в пятницу"],
    "windows-1250": ["Příliš žluťoučký kůň úpěl", "Zażółć gęślą jaźń"],
    "iso-8859-1": ["Résumé du projet à réviser", "Señor Muñoz, ¿qué tal?"],
    "koi8-r": ["Добрый день, коллеги"],
}
LABELS = {  # how a charset is written in the message
    "gb2312": ["gb2312", "GB2312"], "gbk": ["gbk", "GBK", "gb2312"], "gb18030": ["gb18030", "GB18030"],
    "big5": ["big5", "Big5"], "big5-hkscs": ["big5", "big5-hkscs"], "iso-2022-jp": ["iso-2022-jp", "ISO-2022-JP"],
    "shift_jis": ["shift_jis", "Shift_JIS"], "euc-kr": ["euc-kr", "ks_c_5601-1987"],
    "windows-1252": ["windows-1252"], "windows-1251": ["windows-1251"], "windows-1250": ["windows-1250"],
    "iso-8859-1": ["iso-8859-1", "ISO-8859-1"], "koi8-r": ["koi8-r"], "utf-8": ["utf-8", "UTF-8", "utf8"],
}
PY_CODEC = {"gb2312": "gbk", "gbk": "gbk", "gb18030": "gb18030", "big5": "cp950", "big5-hkscs": "big5hkscs",
            "shift_jis": "cp932", "euc-kr": "cp949", "iso-8859-1": "latin-1"}

WORDS = ["季度", "报告", "meeting", "notes", "项目", "进度", "update", "预算", "审批", "安排", "review", "客户",
         "反馈", "下周", "计划", "final", "版本", "确认", "附件", "合同"]


def jis_from_sjis(data):
    """Shift_JIS (CP932) bytes to ISO-2022-JP, the way Microsoft mailers write
    it: JIS X 0208 rows plus the NEC extensions under ESC $ B."""
    out, i, kanji = bytearray(), 0, False
    while i < len(data):
        b = data[i]
        if b < 0x80:
            if kanji:
                out += b"\x1b(B"
                kanji = False
            out.append(b)
            i += 1
            continue
        s1, s2 = b, data[i + 1]
        i += 2
        j1 = (s1 - (0x70 if s1 < 0xA0 else 0xB0)) * 2 - (1 if s2 < 0x9F else 0)
        j2 = s2 - (0x1F if s2 < 0x7F else 0x20 if s2 < 0x9F else 0x7E)
        if not kanji:
            out += b"\x1b$B"
            kanji = True
        out += bytes([j1, j2])
    if kanji:
        out += b"\x1b(B"
    return bytes(out)


def encode(text, charset):
    if charset == "iso-2022-jp":
        return jis_from_sjis(text.encode("cp932"))
    return text.encode(PY_CODEC.get(charset, charset))


def is_utf8(data):
    try:
        data.decode("utf-8")
        return True
    except UnicodeDecodeError:
        return False


def b64(data):
    return base64.b64encode(data).decode()


def q_word(data):
    out = ""
    for b in data:
        c = chr(b)
        if b == 0x20:
            out += "_"
        elif 0x21 <= b <= 0x7E and c not in "=?_":
            out += c
        else:
            out += "=%02X" % b
    return out


def encoded_words(rng, text, charset, label):
    """RFC 2047 words for `text`, its bytes cut anywhere (also inside a
    character) and each piece padded on its own."""
    data = encode(text, charset)
    pieces = rng.choice([1, 1, 2, 3, 4])
    cuts = sorted(rng.sample(range(1, len(data)), min(pieces - 1, len(data) - 1))) if len(data) > 1 else []
    chunks = [data[a:b] for a, b in zip([0] + cuts, cuts + [len(data)])]
    kind = rng.choice("BBBQ")
    words = ["=?%s?%s?%s?=" % (label, kind, b64(c) if kind == "B" else q_word(c)) for c in chunks]
    return rng.choice([" ", CRLF + " ", CRLF + "\t", "  "]).join(words)


def qp(data):
    """Quoted-printable with CRLF hard breaks and soft breaks before 76."""
    lines = data.split(b"\r\n")
    out = []
    for line in lines:
        enc, cur = [], ""
        for k, b in enumerate(line):
            last = k == len(line) - 1
            tok = chr(b) if (0x21 <= b <= 0x7E and b != 0x3D) or (b in (0x20, 0x09) and not last) else "=%02X" % b
            if len(cur) + len(tok) > 75:
                enc.append(cur + "=")
                cur = ""
            cur += tok
        enc.append(cur)
        out.append(CRLF.join(enc))
    return CRLF.join(out)


def base64_body(rng, data):
    if rng.random() < 0.35 and len(data) > 6:
        # Padded chunks one after another, as some mailers stream them.
        out, i = [], 0
        while i < len(data):
            n = rng.choice([1, 2, 4, 5, 7, 10, 31, 56])
            out.append(b64(data[i:i + n]))
            i += n
        text = "".join(out)
    else:
        text = b64(data)
    return CRLF.join(text[i:i + 76] for i in range(0, len(text), 76))


def sanitized(data):
    return data.decode("utf-8", errors="replace")


class Corpus:
    def __init__(self, seed):
        self.rng = random.Random(seed)

    def text_in(self, charset):
        return self.rng.choice(TEXTS[charset])

    def charset(self):
        return self.rng.choice(list(TEXTS))

    # ---- headers -------------------------------------------------------
    def subject(self):
        r, rng = self.rng.random(), self.rng
        if r < 0.06:
            return None, None  # no Subject header
        if r < 0.09:
            return "Subject: " + rng.choice(["", " "]), "（无主题）"
        if r < 0.25:
            text = " ".join(rng.choice(["Weekly", "status", "report", "for", "team", "Alpha", "budget", "review"])
                            for _ in range(rng.randint(1, 18)))
            raw = text
            if len(text) > 60:  # folded at a space
                k = text.index(" ", 40) if " " in text[40:] else -1
                if k > 0:
                    raw = text[:k] + CRLF + text[k:]
            return "Subject: " + raw, text
        if r < 0.33:
            text = self.text_in("utf-8")
            return ("Subject: ".encode() + text.encode("utf-8")), text
        if r < 0.38:
            cs = rng.choice(["gbk", "gb2312", "gb18030"])
            text = self.text_in(cs)
            return ("Subject: ".encode() + encode(text, "gb18030")), text
        cs = self.charset()
        text = self.text_in(cs)
        label = rng.choice(LABELS[cs])
        words = encoded_words(rng, text, cs, label)
        if rng.random() < 0.3:
            prefix = rng.choice(["Re: ", "Fwd: ", "回复："])
            suffix = rng.choice(["", " (2)", " [ext]"])
            return "Subject: " + prefix + words + suffix, prefix + text + suffix
        return "Subject: " + words, text

    def address(self, n):
        user = self.rng.choice(["zhang.san", "li4", "wang_wu", "ops", "hr-team", "k.tanaka", "m.müller", "info"])
        dom = self.rng.choice(["example.cn", "corp.example.com", "mail.example.jp", "example.org"])
        return "%s%d@%s" % (user.replace("ü", "u"), n, dom)

    def display_name(self):
        """(written form, decoded name)"""
        rng = self.rng
        r = rng.random()
        if r < 0.25:
            name = rng.choice(["Alice Chen", "Bob", "Support Team", "Tanaka Ken"])
            return name, name
        if r < 0.35:
            name = rng.choice(["Chen, Alice", "O'Neil (Sales)", "Dr. Smith"])
            return '"%s"' % name, name
        if r < 0.45:
            name = rng.choice(["张三", "李四", "王小明"])
            return name.encode("utf-8"), name  # raw UTF-8 bytes
        cs = rng.choice(["utf-8", "gbk", "gb2312", "big5", "iso-2022-jp", "utf-8", "windows-1251"])
        name = rng.choice({"utf-8": ["张伟", "欧阳娜娜 (市场部)", "Zoë Ångström"], "gbk": ["朱镕基办公室", "刘喆"],
                           "gb2312": ["人力资源部", "财务 部门"], "big5": ["陳大文", "臺北辦公室"],
                           "iso-2022-jp": ["田中太郎", "株式会社㈱テスト"], "windows-1251": ["Иван Петров"]}[cs])
        return encoded_words(rng, name, cs, rng.choice(LABELS[cs])), name

    def mailbox(self, n):
        """(written form, name, address)"""
        addr = self.address(n)
        r = self.rng.random()
        if r < 0.2:
            return addr, "", addr
        if r < 0.3:
            return "<%s>" % addr, "", addr
        written, name = self.display_name()
        if isinstance(written, bytes):
            return written + (" <%s>" % addr).encode(), name, addr
        return "%s <%s>" % (written, addr), name, addr

    def address_list(self, base):
        """(written form, [addresses]) with mailboxes and groups."""
        parts, addrs, n = [], [], base
        for _ in range(self.rng.randint(1, 4)):
            if self.rng.random() < 0.15:
                members = []
                for _ in range(self.rng.randint(0, 2)):
                    w, _, a = self.mailbox(n)
                    n += 1
                    members.append(w)
                    addrs.append(a)
                parts.append(b"Group%d: " % n + b", ".join(m if isinstance(m, bytes) else m.encode() for m in members) + b";")
            else:
                w, _, a = self.mailbox(n)
                n += 1
                parts.append(w if isinstance(w, bytes) else w.encode())
                addrs.append(a)
        return b", ".join(parts), addrs

    def date(self):
        rng = self.rng
        if rng.random() < 0.05:
            return None, ""
        offset = rng.choice([0, 0, 8 * 60, 9 * 60, -5 * 60, -(3 * 60 + 30), 5 * 60 + 45, "-0000"])
        year = rng.choice([1999, 2003, 2019, 2025, 2026])
        dt = datetime.datetime(year, rng.randint(1, 12), rng.randint(1, 28), rng.randint(0, 23), rng.randint(0, 59),
                               rng.randint(0, 59))
        if offset == "-0000":
            zone, minutes = "-0000", 0
        else:
            minutes = offset
            zone = "%s%02d%02d" % ("-" if minutes < 0 else "+", abs(minutes) // 60, abs(minutes) % 60)
        two_digit = rng.random() < 0.15
        yeartext = "%02d" % (year % 100) if two_digit else "%d" % year
        day_name = ("%s, " % format_datetime(dt)[:3]) if rng.random() < 0.8 else ""
        written = "%s%d %s %s %02d:%02d:%02d %s" % (day_name, dt.day, format_datetime(dt)[8:11], yeartext, dt.hour,
                                                    dt.minute, dt.second, zone)
        text = "%04d-%02d-%02dT%02d:%02d:%02d" % (year, dt.month, dt.day, dt.hour, dt.minute, dt.second)
        if minutes == 0:
            text += "Z"
        else:
            text += "%s%02d:%02d" % ("-" if minutes < 0 else "+", abs(minutes) // 60, abs(minutes) % 60)
        return "Date: " + written, text

    # ---- bodies ----------------------------------------------------------
    def encodable(self, text):
        try:
            encode(text, self.charset_for_body)
            return True
        except UnicodeEncodeError:
            return False

    def plain_text(self):
        lines = [self.text_in(self.charset_for_body) for _ in range(self.rng.randint(1, 6))]
        if self.rng.random() < 0.3:
            words = [w for w in WORDS if self.encodable(w)]
            lines.append(" ".join(self.rng.choice(words) for _ in range(40)))  # a long line
        if self.rng.random() < 0.2:
            lines.append(".")
        return CRLF.join(lines)

    def text_entity(self, text, subtype, exact=False):
        """(header lines, body, intended decoded text); `exact`: only forms
        that decode to `text` itself."""
        rng = self.rng
        cs = self.charset_for_body
        r = rng.random()
        if exact and r < 0.12:
            r = 0.5
        if cs == "utf-8" and r < 0.08:
            # UTF-8 under a legacy label.
            label = rng.choice(["iso-8859-1", "gb2312", "us-ascii"])
            data = text.encode("utf-8")
            intended = text
        elif r < 0.12:
            label = "x-unknown-%d" % rng.randint(1, 9)
            data = encode(text, cs) if cs not in ("iso-2022-jp",) else text.encode("gbk", "replace")
            intended = data.decode("ascii") if max(data, default=0) < 0x80 else (
                data.decode("utf-8") if is_utf8(data) else sanitized(data))
        elif r < 0.16 and cs in ("gbk", "gb2312", "gb18030") and not is_utf8(encode(text, cs)):
            label = None  # no charset parameter at all
            data = encode(text, "gb18030")
            intended = text
        else:
            label = rng.choice(LABELS[cs])
            data = encode(text, cs)
            intended = text
        ascii_only = max(data, default=0) < 0x80 and b"\x1b" not in data
        long_lines = any(len(l) > 76 for l in data.split(b"\r\n"))
        options = ["quoted-printable", "base64"] + (["7bit", None] if ascii_only and not long_lines else []) + (
            ["8bit"] if not ascii_only and cs != "iso-2022-jp" and not long_lines else [])
        cte = rng.choice(options)
        ctype = "Content-Type: text/%s" % subtype + ("; charset=%s" % ('"%s"' % label if rng.random() < 0.3 else label)
                                                     if label else "")
        headers = [ctype.encode()]
        if cte:
            headers.append(("Content-Transfer-Encoding: %s" % cte).encode())
        if cte == "base64":
            body = base64_body(rng, data).encode()
        elif cte == "quoted-printable":
            body = qp(data).encode()
        else:
            body = data
        return headers, body, intended.replace("\r\n", "\n").replace("\n", "\r\n")

    def html_text(self):
        """(html, intended plain text)"""
        rng = self.rng
        paras, expected = [], []
        for _ in range(rng.randint(1, 4)):
            words = [self.text_in(self.charset_for_body).replace(" ", "") for _ in range(rng.randint(1, 3))]
            if rng.random() < 0.3:
                words.insert(1, "&amp;")
            html_words = " ".join(words)
            text_words = " ".join("&" if w == "&amp;" else w for w in words)
            if rng.random() < 0.2:
                html_words += "<br>" + "second"
                text_words += "\nsecond"
            if rng.random() < 0.2:
                html_words = "<b>" + html_words + "</b>"
            paras.append("<p>" + html_words + "</p>")
            expected.append(text_words + "\n")
        head = "<head><title>Ignored title</title></head>" if rng.random() < 0.4 else ""
        return "<html>" + head + "<body>" + "".join(paras) + "</body></html>", "".join(expected)

    def attachment(self, index):
        """(entity bytes, name, size)"""
        rng = self.rng
        kind = rng.random()
        if kind < 0.15:
            text = CRLF.join(self.text_in(self.charset_for_body) for _ in range(rng.randint(1, 5)))
            cs = self.charset_for_body
            content = encode(text, cs)
            size = len(text.encode("utf-8"))
            ctype = "text/plain; charset=%s" % rng.choice(LABELS[cs])
        else:
            sizes = [0, 1, 2, 3, 100, 1000, 5000, 20000]
            if LARGE_ATTACHMENTS:
                sizes += [50000, 200000, 700000]
            n = rng.choice(sizes)
            content = rng.randbytes(n) if n > 20000 else bytes(rng.getrandbits(8) for _ in range(n))
            size = len(content)
            ctype = rng.choice(["application/pdf", "application/octet-stream", "image/png", "application/zip"])
        base = rng.choice(["报告", "年度总结（终版）", "報價單", "見積書①", "report", "data set 2026", "Ünïcødé",
                           "a-very-long-file-name-that-needs-several-continuation-lines-to-fit-in"])
        ext = rng.choice([".pdf", ".docx", ".xlsx", ".zip", ".txt"])
        name = base + ext
        r = rng.random()
        disposition = "attachment"
        params_ct, params_cd = "", ""
        if r < 0.08:
            name = "未命名附件"
        elif r < 0.25 and all(ord(c) < 128 for c in name):
            params_cd = '; filename="%s"' % name
        elif r < 0.45:
            cs = rng.choice(["utf-8", "utf-8", "gb18030"] + (["gbk"] if all(c in TEXTS["gbk"][0] + TEXTS["gb2312"][0] for c in base) else []))
            try:
                data = encode(name, cs)
            except UnicodeEncodeError:
                cs, data = "utf-8", name.encode("utf-8")
            pct = "".join(chr(b) if (chr(b).isalnum() and b < 128) or chr(b) in "-._" else "%%%02X" % b for b in data)
            label = rng.choice(LABELS.get(cs, [cs]))
            if len(pct) > 40:
                segs = [pct[i:i + 30] for i in range(0, len(pct), 30)]
                # never cut a %XX
                fixed, carry = [], ""
                for s in segs:
                    s = carry + s
                    cut = s.rfind("%", len(s) - 2)
                    if cut >= 0 and cut > len(s) - 3:
                        carry, s = s[cut:], s[:cut]
                    else:
                        carry = ""
                    fixed.append(s)
                if carry:
                    fixed.append(carry)
                params_cd = ";" + ";".join(CRLF + " filename*%d*=%s%s" % (k, (label + "''") if k == 0 else "", s)
                                           for k, s in enumerate(fixed) if s)
            else:
                params_cd = "; filename*=%s''%s" % (label, pct)
        elif r < 0.65:
            cs = rng.choice(["utf-8", "gb18030", "big5"] if all(ord(c) < 0x3000 or c in "報價單" for c in base) else ["utf-8", "gb18030"])
            try:
                words = encoded_words(rng, name, cs, rng.choice(LABELS.get(cs, [cs])))
            except UnicodeEncodeError:
                words = encoded_words(rng, name, "utf-8", "utf-8")
            if rng.random() < 0.5:
                params_cd = '; filename="%s"' % words
            else:
                params_ct = '; name="%s"' % words
        elif r < 0.8:
            params_cd = '; filename="' + name + '"'  # raw UTF-8
        else:
            params_ct = '; name="%s"' % "".join(c if ord(c) < 128 else "_" for c in name)
            name = "".join(c if ord(c) < 128 else "_" for c in name)
            if rng.random() < 0.5:
                disposition = "attachment"
            else:
                disposition = None
        if disposition is None and ctype.startswith("image/"):
            # A nameless-disposition image after the first part is inline
            # media: it stands in the body lists, not among the attachments.
            name = None
        lines = ["Content-Type: " + ctype + params_ct]
        if disposition:
            lines.append("Content-Disposition: " + disposition + params_cd)
        lines.append("Content-Transfer-Encoding: base64")
        head = CRLF.join(lines).encode("utf-8")
        return head + b"\r\n\r\n" + base64_body(rng, content).encode(), name, size

    # ---- whole messages -------------------------------------------------
    def message(self, n, depth=0):
        rng = self.rng
        self.charset_for_body = self.charset()
        headers, intended = [], {}
        w, name, addr = ("", "", "")
        r = rng.random()
        if r < 0.05:
            from_line = b"From: Nobody:;"
            intended["from_name"], intended["from_address"] = "", ""
        elif r < 0.1:
            w, name, addr = self.mailbox(n * 10)
            w = w if isinstance(w, bytes) else w.encode()
            from_line = b"From: Senders: " + w + b", other@example.org;"
            intended["from_name"], intended["from_address"] = name or addr, addr
        else:
            w, name, addr = self.mailbox(n * 10)
            w = w if isinstance(w, bytes) else w.encode()
            from_line = b"From: " + w
            intended["from_name"], intended["from_address"] = name or addr, addr
        if rng.random() < 0.05:
            headers.append(b"From: earlier@example.org")  # the last From decides
        headers.append(from_line)
        to_written, to_addrs = self.address_list(n * 10 + 1)
        headers.append(b"To: " + to_written)
        intended["to"] = ", ".join(to_addrs)
        if rng.random() < 0.4:
            cc_written, cc_addrs = self.address_list(n * 10 + 5)
            headers.append(b"Cc: " + cc_written)
            intended["cc"] = ", ".join(cc_addrs)
        else:
            intended["cc"] = ""
        subject_line, subject = self.subject()
        if subject_line is not None:
            if rng.random() < 0.05:
                headers.append(b"Subject: an earlier subject")
            headers.append(subject_line if isinstance(subject_line, bytes) else subject_line.encode())
        intended["subject"] = subject if subject is not None else "（无主题）"
        date_line, date = self.date()
        if date_line:
            headers.append(date_line.encode())
        intended["date"] = date
        headers.append(("Message-ID: <gen.%d.%d@corpus.example>" % (n, depth)).encode())
        intended["message_id"] = "gen.%d.%d@corpus.example" % (n, depth)
        headers.append(b"MIME-Version: 1.0")

        shape = rng.choice(["plain", "plain", "html", "alt", "alt", "mixed", "mixed", "related", "nested"])
        if depth > 0 and shape == "nested":
            shape = "plain"
        attachments = []
        if shape == "plain":
            text = self.plain_text()
            h, body, decoded = self.text_entity(text, "plain")
            headers += h
            entity_body = body
            intended["body"], intended["html"] = decoded, text_to_html(decoded)
        elif shape == "html":
            html, expected = self.html_text()
            h, body, decoded = self.text_entity(html, "html", exact=True)
            headers += h
            entity_body = body
            intended["body"], intended["html"] = expected, decoded
        else:
            text = self.plain_text()
            html, _ = self.html_text()
            th, tb, tdec = self.text_entity(text, "plain")
            hh, hb, hdec = self.text_entity(html, "html")
            intended["body"], intended["html"] = tdec, hdec
            alt = multipart(rng, "alternative", [(th, tb), (hh, hb)])
            if shape == "related":
                img = bytes(rng.getrandbits(8) for _ in range(300))
                img_head = [b"Content-Type: image/png", b"Content-ID: <img1@corpus>", b"Content-Transfer-Encoding: base64"]
                rel = multipart(rng, "related", [(hh, hb), (img_head, base64_body(rng, img).encode())])
                alt = multipart(rng, "alternative", [(th, tb), rel])
                attachments.append(("未命名附件", len(img)))
            parts = [alt]
            if shape in ("mixed", "related", "nested"):
                for k in range(rng.randint(1 if shape == "mixed" else 0, 3)):
                    entity, name, size = self.attachment(k)
                    head, _, body = entity.partition(b"\r\n\r\n")
                    parts.append((head.split(b"\r\n"), body))
                    if name is not None:
                        attachments.append((name, size))
            if shape == "nested":
                inner, _ = Corpus(rng.random()).message(n, depth + 1)
                parts.append(([b"Content-Type: message/rfc822"], inner))
                attachments.append(("未命名附件", len(inner)))
            if len(parts) == 1:
                h, entity_body = parts[0]
            else:
                h, entity_body = multipart(rng, "mixed", parts)
            headers += h
        intended["attachments"] = attachments
        raw = b"\r\n".join(headers) + b"\r\n\r\n" + entity_body
        return raw, intended


def multipart(rng, kind, parts):
    boundary = "=_b%x" % rng.getrandbits(48)
    out = []
    for h, body in parts:
        out.append(b"--" + boundary.encode() + b"\r\n" + b"\r\n".join(h) + b"\r\n\r\n" + body + b"\r\n")
    body = b"".join(out) + b"--" + boundary.encode() + b"--"
    return [('Content-Type: multipart/%s; boundary="%s"' % (kind, boundary)).encode()], body


def text_to_html(text):
    return "<html><body>" + text.replace("\r", "").replace("<", "&lt;").replace("\n", "<br/>") + "</body></html>"


def main():
    global LARGE_ATTACHMENTS
    args = [a for a in sys.argv[1:] if a != "--large-attachments"]
    LARGE_ATTACHMENTS = len(args) < len(sys.argv) - 1
    out = pathlib.Path(args[0])
    count = int(args[1]) if len(args) > 1 else 1000
    out.mkdir(parents=True, exist_ok=True)
    corpus = Corpus(20261231)
    with open(out / "manifest.jsonl", "w", encoding="utf-8") as manifest:
        for n in range(count):
            raw, intended = corpus.message(n)
            name = "%04d.eml" % n
            (out / name).write_bytes(raw)
            intended["file"] = name
            manifest.write(json.dumps(intended, ensure_ascii=False) + "\n")


if __name__ == "__main__":
    main()
