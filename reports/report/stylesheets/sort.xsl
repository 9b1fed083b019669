<?xml version="1.0" encoding="UTF-8"?>
<!-- Sorting stylesheet of reports: report XML in, report XML out. The
     report window puts the chosen sort keys into the apply-templates
     elements whose select names a level. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="xml" encoding="UTF-8" indent="no"/>

  <xsl:template match="/report">
    <xsl:copy>
      <xsl:copy-of select="@*"/>
      <xsl:apply-templates select="category"/>
      <xsl:apply-templates select="file-structure"/>
      <xsl:apply-templates select="audio-details"/>
      <xsl:copy-of select="summary"/>
    </xsl:copy>
  </xsl:template>

  <xsl:template match="category">
    <xsl:copy>
      <xsl:copy-of select="@*"/>
      <xsl:copy-of select="*[not(self::file-structure or self::audio-details)]"/>
      <xsl:apply-templates select="file-structure"/>
      <xsl:apply-templates select="audio-details"/>
    </xsl:copy>
  </xsl:template>

  <xsl:template match="file-structure">
    <xsl:copy>
      <xsl:copy-of select="@*"/>
      <xsl:apply-templates select="file-items"/>
      <xsl:copy-of select="*[not(self::file-items)]"/>
    </xsl:copy>
  </xsl:template>

  <xsl:template match="audio-details">
    <xsl:copy>
      <xsl:copy-of select="@*"/>
      <xsl:copy-of select="*[not(self::track-item)]"/>
      <xsl:apply-templates select="track-item"/>
    </xsl:copy>
  </xsl:template>

  <xsl:template match="file-items | track-item">
    <xsl:copy-of select="."/>
  </xsl:template>
</xsl:stylesheet>
