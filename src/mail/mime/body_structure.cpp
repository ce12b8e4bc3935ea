#include "mime/body_structure.hpp"

namespace tolvard {
namespace {

bool is_inline_media(const std::string& type) {
  return type.starts_with("image/") || type.starts_with("audio/") || type.starts_with("video/");
}

struct Walker {
  ParsedMessage& message;
  const std::vector<PartTraits>& traits;

  // `text_body`/`html_body` null stand for the lists the algorithm drops
  // inside an alternative once one side is chosen.
  void walk(const std::vector<std::size_t>& parts, const std::string& multipart_type, bool in_alternative,
            std::vector<std::size_t>* html_body, std::vector<std::size_t>* text_body) {
    const long text_length = text_body ? static_cast<long>(text_body->size()) : -1;
    const long html_length = html_body ? static_cast<long>(html_body->size()) : -1;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const std::size_t index = parts[i];
      const MessagePart& part = message.parts[index];
      const std::string& type = part.media_type;
      const bool is_multipart = part.kind == BodyKind::multipart;
      const bool is_inline =
          !traits[index].attachment_disposition &&
          (type == "text/plain" || type == "text/html" || is_inline_media(type)) &&
          (i == 0 || (multipart_type != "related" && (is_inline_media(type) || !traits[index].has_name)));
      if (is_multipart) {
        const std::string sub = type.substr(type.find('/') + 1);
        walk(part.sub_parts, sub, in_alternative || sub == "alternative", html_body, text_body);
      } else if (is_inline) {
        if (multipart_type == "alternative") {
          // An alternative nested where one side was already dropped: a
          // part of the dropped side goes nowhere.
          if (type == "text/plain") {
            if (text_body) text_body->push_back(index);
          } else if (type == "text/html") {
            if (html_body) html_body->push_back(index);
          } else {
            message.attachments.push_back(index);
          }
          continue;
        }
        if (in_alternative) {
          if (type == "text/plain") html_body = nullptr;
          if (type == "text/html") text_body = nullptr;
        }
        if (text_body) text_body->push_back(index);
        if (html_body) html_body->push_back(index);
        if ((!text_body || !html_body) && is_inline_media(type)) message.attachments.push_back(index);
      } else {
        message.attachments.push_back(index);
      }
    }
    if (multipart_type == "alternative" && text_body && html_body) {
      // Only an HTML part found: it serves as the text body too, and the other way round.
      if (text_length == static_cast<long>(text_body->size()) && html_length != static_cast<long>(html_body->size()))
        for (std::size_t k = static_cast<std::size_t>(html_length); k < html_body->size(); ++k)
          text_body->push_back((*html_body)[k]);
      if (html_length == static_cast<long>(html_body->size()) && text_length != static_cast<long>(text_body->size()))
        for (std::size_t k = static_cast<std::size_t>(text_length); k < text_body->size(); ++k)
          html_body->push_back((*text_body)[k]);
    }
  }
};

}  // namespace

void fill_body_lists(ParsedMessage& message, const std::vector<PartTraits>& traits) {
  if (message.parts.empty()) return;
  Walker walker{message, traits};
  walker.walk({0}, "mixed", false, &message.html_body, &message.text_body);
}

}  // namespace tolvard
