import type { LucideIcon } from 'lucide-react';
import { FileText, Inbox, Send, ShieldExclamationPoint, Star, Trash } from 'lucide-react';

export type FolderKind = 'inbox' | 'starred' | 'drafts' | 'sent' | 'junk' | 'trash';
export type ReadFilter = 'all' | 'unread' | 'read';

export const FOLDERS: { kind: FolderKind; label: string; icon: LucideIcon }[] = [
  { kind: 'inbox', label: '收件箱', icon: Inbox },
  { kind: 'starred', label: '星标邮件', icon: Star },
  { kind: 'drafts', label: '草稿箱', icon: FileText },
  { kind: 'sent', label: '已发送', icon: Send },
  { kind: 'junk', label: '垃圾邮件', icon: ShieldExclamationPoint },
  { kind: 'trash', label: '已删除', icon: Trash },
];

export const FOLDER_LABELS = Object.fromEntries(FOLDERS.map((f) => [f.kind, f.label])) as Record<
  FolderKind,
  string
>;

export const EMPTY_FOLDER_TEXT: Record<FolderKind, string> = {
  inbox: '收件箱空空如也',
  starred: '还没有星标邮件',
  drafts: '草稿箱是空的',
  sent: '还没有已发送的邮件',
  junk: '没有垃圾邮件',
  trash: '已删除里没有邮件',
};

export const LIST_FILTERS: { key: ReadFilter; label: string }[] = [
  { key: 'all', label: '全部' },
  { key: 'unread', label: '未读' },
  { key: 'read', label: '已读' },
];

export const SIDEBAR_WIDTHS = { min: 180, max: 360, default: 256, rail: 60 };
export const LIST_WIDTHS = { min: 260, max: 600, default: 384 };
export const READER_MIN_WIDTH = 360;
export const DELETE_ANIMATION_MS = 300;
