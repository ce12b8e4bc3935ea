/** The file's content in standard base64. */
export function readFileBase64(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      const url = String(reader.result);
      resolve(url.slice(url.indexOf(',') + 1));
    };
    reader.onerror = () => reject(`读取 ${file.name} 失败`);
    reader.readAsDataURL(file);
  });
}

export const MAX_ATTACHMENT_TOTAL = 26_214_400;
