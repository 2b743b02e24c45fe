// The first dropped file, when it is an image, read as a data URL.
export function readDroppedImage(files: FileList | null): Promise<string> | null {
  const file = files?.[0];
  if (!file || !file.type.startsWith('image/')) return null;
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(file);
  });
}
